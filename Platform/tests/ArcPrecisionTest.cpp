// The stand-in's arcs and loops against an independent reference: the textbook closed forms
// (circle centre, sector minus triangle) evaluated in Boost.Multiprecision with enough digits to
// absorb their own cancellation. Then invariants over random loops of arcs, loops at the ends of
// the double range, and arcs given by centre whose radius dwarfs their chord.
//
// Tolerances come from the stand-in's stated bound (IPolyCurve.h): every measure of a loop is
// within 1e-13 of the loop's size (areas within 1e-13 of the size squared), plus, for points, the
// rounding of their own coordinates (4 units of 2^-52 of the largest coordinate's magnitude).

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "GeometryExpect.h"
#include "Shapes.h"
#include "StandInMeasures.h"

namespace {

using brel::Box3d;
using brel::Constants;
using brel::CreationSeam;
using brel::IArc2d;
using brel::ICurve2d;
using brel::IPolyCurve;
using brel::OwnerPtr;
using brel::Vector2d;
using brel::Vector3d;
using brel::standin::SignedArea;
using namespace brel::test;

// The stand-in's bound, relative to the loop's size.
constexpr double kBound = 1e-13;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// 720 decimal digits: the centre-form formulas lose about 2 log10(1 / |bulge|) digits to
// cancellation, 648 for the smallest double, and keep more than 50 after it.
using Real = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<720>>;

struct RealPoint {
    Real x;
    Real y;
};

RealPoint ToReal(const Vector2d& p) {
    return {Real(p.GetX()), Real(p.GetY())};
}

// A loop's area, centroid and box, and its first curve's length and end tangent, in Real.
struct Reference {
    Real area = 0;
    Real momentX = 0;
    Real momentY = 0;
    Real minX, minY, maxX, maxY;
    Real firstLength = 0;
    Real endTangentX, endTangentY;
    bool first = true;

    void AddToBox(const Real& x, const Real& y) {
        if (first) {
            minX = maxX = x;
            minY = maxY = y;
            first = false;
        }
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    Real Size() const {
        const Real w = maxX - minX;
        const Real h = maxY - minY;
        return w > h ? w : h;
    }
    Real Magnitude() const {
        Real m = 0;
        for (const Real& v : {minX, minY, maxX, maxY}) {
            m = abs(v) > m ? abs(v) : m;
        }
        return m;
    }
};

// Adds the curve from a to b with bulge t: its chord by the shoelace formula, its circular
// segment as sector minus triangle about the circle's centre.
void AddCurve(Reference& ref, const RealPoint& a, const RealPoint& b, double bulge, bool isFirst) {
    const Real cross = a.x * b.y - a.y * b.x;
    ref.area += cross / 2;
    ref.momentX += cross * (a.x + b.x) / 6;
    ref.momentY += cross * (a.y + b.y) / 6;
    ref.AddToBox(a.x, a.y);
    ref.AddToBox(b.x, b.y);
    const Real cx = b.x - a.x;
    const Real cy = b.y - a.y;
    const Real length = sqrt(cx * cx + cy * cy);
    if (bulge == 0) {
        if (isFirst) {
            ref.firstLength = length;
            ref.endTangentX = cx / length;
            ref.endTangentY = cy / length;
        }
        return;
    }
    const Real t = bulge;
    const Real sweep = 4 * atan(t);
    const Real absSweep = abs(sweep);
    const Real radius = length * (1 + t * t) / (4 * abs(t));
    // The centre lies off the chord's middle on its left by length (1 - t^2) / (4 t).
    const Real offset = length * (1 - t * t) / (4 * t);
    const RealPoint center{(a.x + b.x) / 2 - cy / length * offset,
                           (a.y + b.y) / 2 + cx / length * offset};
    const Real sign = bulge > 0 ? 1 : -1;
    const Real segmentArea = sign * radius * radius * (absSweep - sin(absSweep)) / 2;
    // The segment's centroid lies on the radius through the arc's middle, 4 r sin^3(sweep / 2) /
    // (3 (sweep - sin sweep)) from the centre.
    const Real startAngle = atan2(a.y - center.y, a.x - center.x);
    const Real middleAngle = startAngle + sweep / 2;
    const Real half = sin(absSweep / 2);
    const Real reach = 4 * radius * half * half * half / (3 * (absSweep - sin(absSweep)));
    ref.area += segmentArea;
    ref.momentX += segmentArea * (center.x + reach * cos(middleAngle));
    ref.momentY += segmentArea * (center.y + reach * sin(middleAngle));
    // The circle's extreme points that the arc passes.
    const Real pi = boost::math::constants::pi<Real>();
    for (int k = 0; k < 4; ++k) {
        const Real direction = k * pi / 2;
        Real travelled = fmod(sign * (direction - startAngle), 2 * pi);
        if (travelled < 0) {
            travelled += 2 * pi;
        }
        if (travelled <= absSweep) {
            ref.AddToBox(center.x + radius * cos(direction), center.y + radius * sin(direction));
        }
    }
    if (isFirst) {
        ref.firstLength = radius * absSweep;
        // Anticlockwise travel is the radius turned a quarter to the left.
        ref.endTangentX = -sign * (b.y - center.y) / radius;
        ref.endTangentY = sign * (b.x - center.x) / radius;
    }
}

Reference ReferenceOf(const Vertices& vertices) {
    Reference ref;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& from = vertices[i];
        const Vertex& to = vertices[(i + 1) % vertices.size()];
        AddCurve(ref, ToReal({from.x, from.y}), ToReal({to.x, to.y}), from.bulge, i == 0);
    }
    return ref;
}

double RelativeError(double actual, const Real& expected, const Real& scale) {
    return static_cast<double>(abs(Real(actual) - expected) / scale);
}

// The worst error of each measure against its reference, relative to the loop's size (or its
// square for the area).
struct Errors {
    double pointAllowance = kBound;  // the bound for points: kBound and their coordinates' rounding
    double area = 0;
    double centroid = 0;
    double box = 0;
    double tangent = 0;
    double length = 0;
};

Errors Measure(const Vertices& vertices, const Reference& ref) {
    const auto loop = MakeLoop(vertices);
    const auto polygon = MakePolygon({vertices});
    const Real size = ref.Size();
    Errors errors;
    errors.pointAllowance = kBound + static_cast<double>(4 * kEpsilon * ref.Magnitude() / size);
    const double area = SignedArea(*loop);
    if (abs(ref.area) > Real(std::numeric_limits<double>::max())) {
        // Beyond the double range: the area is the infinity of its sign.
        errors.area = area == (ref.area > 0 ? 1 : -1) * std::numeric_limits<double>::infinity()
                          ? 0.0
                          : std::numeric_limits<double>::infinity();
    } else {
        // Below the normal doubles the area keeps only the subnormals' absolute precision.
        const Real floor = Real(std::numeric_limits<double>::min()) / kBound;
        errors.area = RelativeError(area, ref.area, size * size > floor ? size * size : floor);
    }
    Vector2d centroid(std::nan(""), std::nan(""));
    if (polygon->CalculateCentroid(centroid)) {
        errors.centroid = std::max(RelativeError(centroid.GetX(), ref.momentX / ref.area, size),
                                   RelativeError(centroid.GetY(), ref.momentY / ref.area, size));
    } else {
        errors.centroid = std::numeric_limits<double>::infinity();
    }
    const Box3d box = loop->GetBox();
    errors.box = std::max({RelativeError(box.GetMin().GetX(), ref.minX, size),
                           RelativeError(box.GetMin().GetY(), ref.minY, size),
                           RelativeError(box.GetMax().GetX(), ref.maxX, size),
                           RelativeError(box.GetMax().GetY(), ref.maxY, size)});
    const OwnerPtr<ICurve2d> first = loop->GetCurve(0);
    const Vector2d tangent = first->GetEndTangent();
    errors.tangent = std::max(RelativeError(tangent.GetX(), ref.endTangentX, Real(1)),
                              RelativeError(tangent.GetY(), ref.endTangentY, Real(1)));
    errors.length = RelativeError(first->GetLength(), ref.firstLength, size);
    // NaN must fail every comparison below.
    for (double* e :
         {&errors.area, &errors.centroid, &errors.box, &errors.tangent, &errors.length}) {
        if (std::isnan(*e)) {
            *e = std::numeric_limits<double>::infinity();
        }
    }
    EXPECT_EQ(loop->IsAnticlockwise(), ref.area > 0);
    return errors;
}

// Shapes whose first curve carries the bulge.
Vertices BulgedSquare(double bulge) {
    // The 1000 x 1000 mm square, its bottom edge bulging out (or in, for a negative bulge).
    return {{0, 0, bulge}, {1000, 0}, {1000, 1000}, {0, 1000}};
}
Vertices BulgedTriangle(double bulge) {
    // A chord along no axis, far from the origin.
    return {{1e6 + 0, 2e6 + 0, bulge}, {1e6 + 700, 2e6 + 300}, {1e6 + 200, 2e6 + 900}};
}

struct BulgeCase {
    std::string name;
    double bulge;
};

class BulgeTableTest : public testing::TestWithParam<BulgeCase> {};

TEST_P(BulgeTableTest, MatchesTheHighPrecisionReference) {
    for (const double sign : {1.0, -1.0}) {
        for (const auto& shape : {BulgedSquare, BulgedTriangle}) {
            const Vertices vertices = shape(sign * GetParam().bulge);
            SCOPED_TRACE((shape == BulgedSquare ? "square, bulge " : "triangle, bulge ") +
                         testing::PrintToString(vertices[0].bulge));
            const Errors errors = Measure(vertices, ReferenceOf(vertices));
            EXPECT_LE(errors.area, kBound);
            EXPECT_LE(errors.centroid, errors.pointAllowance);
            EXPECT_LE(errors.box, errors.pointAllowance);
            EXPECT_LE(errors.tangent, kBound);
            EXPECT_LE(errors.length, kBound);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bulges, BulgeTableTest,
    testing::Values(BulgeCase{"SmallestDouble", std::numeric_limits<double>::denorm_min()},
                    BulgeCase{"OneEMinus300", 1e-300}, BulgeCase{"OneEMinus20", 1e-20},
                    BulgeCase{"JustAboveFlat", 2e-16}, BulgeCase{"OneEMinus15", 1e-15},
                    BulgeCase{"OneEMinus9", 1e-9}, BulgeCase{"OneEMinus6", 1e-6},
                    BulgeCase{"OneEMinus3", 1e-3}, BulgeCase{"SeriesEdge", 0.5},
                    BulgeCase{"AboveSeriesEdge", 0.5000001}, BulgeCase{"Tenth", 0.1},
                    BulgeCase{"HalfCircle", 1.0}, BulgeCase{"JustMajor", 1.0000001},
                    BulgeCase{"Major", 3.0}, BulgeCase{"Thousand", 1e3}),
    [](const testing::TestParamInfo<BulgeCase>& info) { return info.param.name; });

// An arc given by centre, radius and angles whose radius is `ratio` times its chord of about
// 1000 mm, closed by three lines into a box-like loop.
struct CentreArcCase {
    std::string name;
    double ratio;
};

class CentreArcTest : public testing::TestWithParam<CentreArcCase> {};

TEST_P(CentreArcTest, IsExactForTheArcThroughItsEndPoints) {
    const double radius = GetParam().ratio * 1000;
    for (const double sweepSign : {1.0, -1.0}) {
        // An arc over the top of a circle centred far below, from left to right (clockwise) or
        // right to left, its centre off the origin so that no coordinate is round.
        const double half = std::asin(500 / radius);
        const Vector2d center(123.456, 789.012 - radius);
        const double startAngle = kPi / 2 + sweepSign * half;
        const double sweep = -sweepSign * 2 * half;
        OwnerPtr<IArc2d> arc = IArc2d::Create(center, radius, startAngle, sweep);
        EXPECT_EQ(arc->GetCenter(), center);
        EXPECT_EQ(arc->GetRadius(), radius);
        EXPECT_EQ(arc->GetStartAngle(), startAngle);
        EXPECT_EQ(arc->GetSweepAngle(), sweep);
        const Vector2d a = arc->GetStartPoint();
        const Vector2d b = arc->GetEndPoint();
        ASSERT_TRUE(a.IsFinite() && b.IsFinite());

        // Down 2000 mm from the arc's end, across and up again.
        const Vector2d belowB = b + Vector2d(0, -2000);
        const Vector2d belowA = a + Vector2d(0, -2000);
        const auto loop = IPolyCurve::Create();
        loop->AppendCurve(std::move(arc));
        loop->AppendCurve(CreationSeam::CreateStandardLine(b, belowB));
        loop->AppendCurve(CreationSeam::CreateStandardLine(belowB, belowA));
        loop->AppendCurve(CreationSeam::CreateStandardLine(belowA, a));
        const auto polygon = CreationSeam::CreateStandardPolygon();
        polygon->AddLoop(loop.Get());

        const Vertices through = {{a.GetX(), a.GetY(), std::tan(sweep / 4)},
                                  {b.GetX(), b.GetY()},
                                  {belowB.GetX(), belowB.GetY()},
                                  {belowA.GetX(), belowA.GetY()}};
        SCOPED_TRACE("sweep " + testing::PrintToString(sweep));
        const Errors errors = Measure(through, ReferenceOf(through));
        EXPECT_LE(errors.area, kBound);
        EXPECT_LE(errors.centroid, errors.pointAllowance);
        EXPECT_LE(errors.box, errors.pointAllowance);
        EXPECT_LE(errors.tangent, kBound);
        EXPECT_LE(errors.length, kBound);
        // The loop built from the centre form answers as the one built through its ends.
        const Reference ref = ReferenceOf(through);
        const Real size = ref.Size();
        EXPECT_LE(RelativeError(SignedArea(*loop), ref.area, size * size), kBound);
        Vector2d centroid;
        ASSERT_TRUE(polygon->CalculateCentroid(centroid));
        EXPECT_LE(RelativeError(centroid.GetY(), ref.momentY / ref.area, size),
                  errors.pointAllowance);
        EXPECT_LE(RelativeError(loop->GetBox().GetMax().GetY(), ref.maxY, size),
                  errors.pointAllowance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Radii, CentreArcTest,
    testing::Values(CentreArcCase{"Comparable", 0.6}, CentreArcCase{"Thousand", 1e3},
                    CentreArcCase{"Billion", 1e9}, CentreArcCase{"OneE15", 1e15}),
    [](const testing::TestParamInfo<CentreArcCase>& info) { return info.param.name; });

// On a grid of 2^-20 mm, so that moving a loop by 1e6 mm is exact.
double OnGrid(double v) {
    return std::ldexp(std::round(std::ldexp(v, 20)), -20);
}

// Random loops: convex polygons whose edges bulge outwards little enough to stay convex, with
// bulges from far below the flat limit to close to the convexity limit.
class RandomLoops {
public:
    explicit RandomLoops(unsigned seed) : m_random(seed) {}

    Vertices Convex() {
        std::uniform_int_distribution<int> counts(3, 9);
        const int count = counts(m_random);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Corners at increasing angles around an ellipse.
        std::vector<double> angles;
        for (int k = 0; k < count; ++k) {
            angles.push_back(2 * kPi * (k + 0.8 * unit(m_random)) / count);
        }
        const double rx = std::pow(10.0, 4 * unit(m_random) - 1);
        const double ry = rx * (0.2 + unit(m_random));
        const double cx = 1e3 * (unit(m_random) - 0.5);
        const double cy = 1e3 * (unit(m_random) - 0.5);
        Vertices vertices;
        for (const double angle : angles) {
            vertices.push_back(
                {OnGrid(cx + rx * std::cos(angle)), OnGrid(cy + ry * std::sin(angle)), 0.0});
        }
        // Each edge may turn by at most half the exterior angle at either of its corners.
        const auto exterior = [&](std::size_t i) {
            const Vertex& p = vertices[(i + count - 1) % count];
            const Vertex& q = vertices[i];
            const Vertex& r = vertices[(i + 1) % count];
            const Vector2d u(q.x - p.x, q.y - p.y);
            const Vector2d v(r.x - q.x, r.y - q.y);
            return std::atan2(u.Cross(v), u.Dot(v));
        };
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const double halfSweep = 0.5 * std::min(exterior(i), exterior((i + 1) % count));
            const double choice = unit(m_random);
            double bulge = std::tan(halfSweep / 2) * unit(m_random);
            if (choice < 0.25) {
                bulge = std::pow(10.0, -300 * unit(m_random));
                bulge = std::min(bulge, std::tan(halfSweep / 2));
            } else if (choice < 0.35) {
                bulge = 0.0;
            }
            vertices[i].bulge = bulge;
        }
        return vertices;
    }

    // Any loop: random corners and bulges of either sign, up to big major arcs.
    Vertices Any() {
        std::uniform_int_distribution<int> counts(2, 7);
        std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
        std::uniform_real_distribution<double> exponent(-12.0, 1.5);
        std::bernoulli_distribution negative(0.5);
        Vertices vertices;
        const int count = counts(m_random);
        for (int k = 0; k < count; ++k) {
            const double bulge = std::pow(10.0, exponent(m_random));
            vertices.push_back({OnGrid(coordinate(m_random)), OnGrid(coordinate(m_random)),
                                negative(m_random) ? -bulge : bulge});
        }
        return vertices;
    }

private:
    std::mt19937 m_random;
};

Vertices Transformed(const Vertices& vertices, double scale, double mirror, Vector2d shift) {
    Vertices result;
    for (const Vertex& v : vertices) {
        result.push_back(
            {mirror * scale * v.x + shift.GetX(), scale * v.y + shift.GetY(), mirror * v.bulge});
    }
    return result;
}

std::optional<Vector2d> CentroidOf(const Vertices& vertices) {
    Vector2d centroid;
    if (!MakePolygon({vertices})->CalculateCentroid(centroid)) {
        return std::nullopt;
    }
    return centroid;
}

double SizeOf(const Box3d& box) {
    const Vector3d size = box.GetSize();
    return std::max(size.GetX(), size.GetY());
}

TEST(FlatArcTest, AnArcFlatToTheLastBitIsItsChord) {
    // Below 2^-53 the bulge gives the line: a square of such edges is a rectangle, and two of
    // them in a row merge as collinear lines.
    for (const double bulge : {std::numeric_limits<double>::denorm_min(), 1e-300, 1e-17}) {
        const auto curve = IArc2d::CreateFromBulge({0, 0}, {1000, 0}, bulge);
        EXPECT_EQ(dynamic_cast<const IArc2d*>(curve.Get()), nullptr) << bulge;
        const Vertices square = {{0, 0, bulge}, {1000, 0, bulge}, {1000, 1000}, {0, 1000}};
        EXPECT_TRUE(MakeLoop(square)->IsRectangle()) << bulge;
        const Vertices split = {{0, 0, bulge}, {500, 0, bulge}, {1000, 0}, {1000, 1000}, {0, 1000}};
        auto polygon = MakePolygon({split});
        EXPECT_TRUE(polygon->Regularize(0.001, 1e-6));
        EXPECT_EQ(polygon->GetLoop(0)->GetCurveCount(), 4) << bulge;
    }
    // Just above it the arc stays an arc: no rectangle, and its two halves (each with the bulge
    // of half the sweep) merge into the one arc of the whole sweep.
    for (const double bulge : {1e-15, 1e-9, 1e-3}) {
        const Vertices square = {{0, 0, bulge}, {1000, 0}, {1000, 1000}, {0, 1000}};
        EXPECT_FALSE(MakeLoop(square)->IsRectangle()) << bulge;
        const double half = std::tan(std::atan(bulge) / 2);
        const double sagitta = bulge * 500;
        const Vertices split = {
            {0, 0, half}, {500, -sagitta, half}, {1000, 0}, {1000, 1000}, {0, 1000}};
        auto polygon = MakePolygon({split});
        EXPECT_TRUE(polygon->Regularize(0.001, 1e-6)) << bulge;
        const auto loop = polygon->GetLoop(0);
        ASSERT_EQ(loop->GetCurveCount(), 4) << bulge;
        const auto merged = loop->GetCurve(0);
        const auto* arc = dynamic_cast<const IArc2d*>(merged.Get());
        ASSERT_NE(arc, nullptr) << bulge;
        EXPECT_NEAR(arc->GetSweepAngle(), 4 * std::atan(bulge), 1e-12 * 4 * bulge);
        EXPECT_EQ(merged->GetEndPoint(), Vector2d(1000, 0));
        EXPECT_NEAR(loop->GetBox().GetMin().GetY(), -sagitta, kBound * 1000);
    }
}

TEST(ArcInvariantTest, ConvexLoopsHaveTheirCentroidInsideTheirBox) {
    RandomLoops random(20240611);
    for (int run = 0; run < 300; ++run) {
        const Vertices vertices = random.Convex();
        const auto loop = MakeLoop(vertices);
        const Box3d box = loop->GetBox();
        const std::optional<Vector2d> centroid = CentroidOf(vertices);
        ASSERT_TRUE(centroid.has_value()) << "run " << run;
        EXPECT_TRUE(loop->IsAnticlockwise()) << "run " << run;
        EXPECT_GT(SignedArea(*loop), 0) << "run " << run;
        // A convex region holds its centroid, and every point of it lies in its box.
        EXPECT_GE(centroid->GetX(), box.GetMin().GetX()) << "run " << run;
        EXPECT_LE(centroid->GetX(), box.GetMax().GetX()) << "run " << run;
        EXPECT_GE(centroid->GetY(), box.GetMin().GetY()) << "run " << run;
        EXPECT_LE(centroid->GetY(), box.GetMax().GetY()) << "run " << run;
    }
}

TEST(ArcInvariantTest, TranslatingMirroringAndScalingActOnTheAnswersAsOnTheLoop) {
    RandomLoops random(77);
    for (int run = 0; run < 400; ++run) {
        const Vertices vertices = run % 2 == 0 ? random.Convex() : random.Any();
        SCOPED_TRACE("run " + std::to_string(run));
        const auto loop = MakeLoop(vertices);
        const double area = SignedArea(*loop);
        const double size = SizeOf(loop->GetBox());
        const std::optional<Vector2d> centroid = CentroidOf(vertices);
        ASSERT_TRUE(std::isfinite(area) && size > 0);
        if (std::abs(area) <= kBound * size * size) {
            continue;  // orientation and centroid undecided within the bound
        }

        // Moved 1e6 mm (exactly, on the grid): the same area; the centroid moves by the shift,
        // within the bound and the rounding of coordinates of 1e6.
        const Vector2d shift(1e6, -1e6);
        const Vertices moved = Transformed(vertices, 1, 1, shift);
        EXPECT_NEAR(SignedArea(*MakeLoop(moved)), area, kBound * size * size);
        const std::optional<Vector2d> movedCentroid = CentroidOf(moved);
        ASSERT_EQ(movedCentroid.has_value(), centroid.has_value());
        if (centroid) {
            EXPECT_TRUE(Near(*movedCentroid - shift, *centroid,
                             kBound * size + 4 * kEpsilon * (2e6 + size)));
        }

        // Mirrored in the y axis: opposite orientation, the same area, the centroid mirrored.
        const Vertices mirrored = Transformed(vertices, 1, -1, {0, 0});
        const auto mirroredLoop = MakeLoop(mirrored);
        EXPECT_NEAR(SignedArea(*mirroredLoop), -area, kBound * size * size);
        EXPECT_NE(mirroredLoop->IsAnticlockwise(), loop->IsAnticlockwise());
        const std::optional<Vector2d> mirroredCentroid = CentroidOf(mirrored);
        ASSERT_EQ(mirroredCentroid.has_value(), centroid.has_value());
        if (centroid) {
            EXPECT_TRUE(Near(*mirroredCentroid, Vector2d(-centroid->GetX(), centroid->GetY()),
                             kBound * size));
        }

        // Twice the size: four times the area (scaling by two is exact in doubles).
        const Vertices doubled = Transformed(vertices, 2, 1, {0, 0});
        EXPECT_NEAR(SignedArea(*MakeLoop(doubled)), 4 * area, 4 * kBound * size * size);
        const std::optional<Vector2d> doubledCentroid = CentroidOf(doubled);
        if (centroid) {
            ASSERT_TRUE(doubledCentroid.has_value());
            EXPECT_TRUE(Near(*doubledCentroid, *centroid * 2, 2 * kBound * size));
        }
    }
}

// Loops at the ends of the double range: the answers are those of the same loop near the
// origin, scaled.
struct RangeCase {
    std::string name;
    Vertices vertices;
    Vector2d centroid;
    Box3d box;
};

class RangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeTest, GivesTheRightOrientationAndAFiniteCentroid) {
    const RangeCase& c = GetParam();
    ScopedConstants constants;
    Constants::MIN_MODEL_SIZE = 0.0;  // so that the smallest loops count too
    const auto loop = MakeLoop(c.vertices);
    // Half the size, which stays finite where the size does not.
    const double halfSize = std::max(c.box.GetMax().GetX() / 2 - c.box.GetMin().GetX() / 2,
                                     c.box.GetMax().GetY() / 2 - c.box.GetMin().GetY() / 2);

    EXPECT_TRUE(loop->IsAnticlockwise());
    EXPECT_FALSE(MakeLoop(Reversed(c.vertices))->IsAnticlockwise());
    // Positive, or +inf beyond the double range; only an area below the smallest double is 0.
    EXPECT_TRUE(SignedArea(*loop) > 0 || halfSize < 1e-160);
    EXPECT_TRUE(Near(loop->GetBox(), c.box, 2 * kBound * halfSize));
    const std::optional<Vector2d> centroid = CentroidOf(c.vertices);
    ASSERT_TRUE(centroid.has_value());
    EXPECT_TRUE(Near(*centroid, c.centroid, 2 * kBound * halfSize));
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangeTest,
                         testing::Values(RangeCase{"SquareAt1e300",
                                                   Rectangle(1e300, 1e300, 1e300, 1e300),
                                                   {1.5e300, 1.5e300},
                                                   Box2d(1e300, 1e300, 2e300, 2e300)},
                                         RangeCase{"MillimetreSquareAt1e15",
                                                   Rectangle(1e15, 1e15, 1, 1),
                                                   {1e15 + 0.5, 1e15 + 0.5},
                                                   Box2d(1e15, 1e15, 1e15 + 1, 1e15 + 1)},
                                         RangeCase{"SquareAcrossTheWholeRange",
                                                   {{-1.5e308, -1.5e308},
                                                    {1.5e308, -1.5e308},
                                                    {1.5e308, 1.5e308},
                                                    {-1.5e308, 1.5e308}},
                                                   {0, 0},
                                                   Box2d(-1.5e308, -1.5e308, 1.5e308, 1.5e308)},
                                         RangeCase{"CircleOfRadius1e300",
                                                   Circle(0, 5e299, 1e300),
                                                   {0, 5e299},
                                                   Box2d(-1e300, -5e299, 1e300, 1.5e300)},
                                         RangeCase{"SquareOf1eMinus200",
                                                   Rectangle(0, 0, 1e-200, 1e-200),
                                                   {5e-201, 5e-201},
                                                   Box2d(0, 0, 1e-200, 1e-200)}),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                             return info.param.name;
                         });

TEST(RangeTest, ArcsAtTheEndsOfTheRangeMatchTheReference) {
    ScopedConstants constants;
    Constants::MIN_MODEL_SIZE = 0.0;
    for (const double bulge : {1e-9, 0.5, 3.0}) {
        for (const double scale : {1e297, 1e-203}) {
            const Vertices vertices = Transformed(BulgedSquare(bulge), scale, 1, {0, 0});
            SCOPED_TRACE("bulge " + testing::PrintToString(bulge) + ", scale " +
                         testing::PrintToString(scale));
            const Errors errors = Measure(vertices, ReferenceOf(vertices));
            EXPECT_LE(errors.area, kBound);
            EXPECT_LE(errors.centroid, errors.pointAllowance);
            EXPECT_LE(errors.box, errors.pointAllowance);
            EXPECT_LE(errors.tangent, kBound);
            EXPECT_LE(errors.length, kBound);
        }
        // A millimetre-sized loop at 1e15, where coordinates carry rounding of 1/8 mm.
        const Vertices far = Transformed(BulgedSquare(bulge), 1.0 / 1024, 1, {1e15, 1e15});
        SCOPED_TRACE("far, bulge " + testing::PrintToString(bulge));
        const Errors errors = Measure(far, ReferenceOf(far));
        EXPECT_LE(errors.area, kBound);
        EXPECT_LE(errors.centroid, errors.pointAllowance);
        EXPECT_LE(errors.box, errors.pointAllowance);
    }
}

}  // namespace
