// Builds a polygon on the stand-in from the fuzzer's bytes (lines, arcs by centre and by bulge,
// chains that break, degenerate and non-finite values, the platform's tolerances changed) and
// asks every operation of tamo::TamoPolygonUtil about it, checking the answers against each
// other where the contract ties them together. Where the input is finite and of sane size, the
// stand-in's geometry is judged too: the same polygon moved, mirrored and scaled by 2 must give
// the moved, mirrored and scaled answers, within the bound that IPolyCurve.h states.
//
// Input: one byte of settings (tolerances, the grid step), then loops, each a header byte
// (curve count, whether the loop is closed back to its start) and one command per curve.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Constants.h"
#include "FuzzSupport.h"
#include "StandInMeasures.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::fuzz {
namespace {

using brel::Box3d;
using brel::Constants;
using brel::CurveList;
using brel::ICurve2d;
using brel::IPolyCurve;
using brel::IPolygon;
using brel::OwnerPtr;
using brel::Vector2d;

constexpr int kMaxLoops = 4;
constexpr int kMaxCurves = 12;

bool SamePoint(const Vector2d& a, const Vector2d& b) {
    return Same(a.GetX(), b.GetX()) && Same(a.GetY(), b.GetY());
}

// The tolerances chosen by the input, put back afterwards.
class Tolerances {
public:
    explicit Tolerances(std::uint8_t settings)
        : m_minModelSize(Constants::MIN_MODEL_SIZE),
          m_angleEps(Constants::ANGLE_EPS),
          m_lengthEps(Constants::LENGTH_EPS) {
        const double minModelSizes[] = {0.001, 0.0, 1e-9, 1.0};
        const double lengthEpses[] = {1.0, 0.0, 1e-6, 50.0};
        const double angleEpses[] = {1e-6, 0.0, 0.1, 1e-12};
        Constants::MIN_MODEL_SIZE = minModelSizes[settings & 3];
        Constants::LENGTH_EPS = lengthEpses[(settings >> 2) & 3];
        Constants::ANGLE_EPS = angleEpses[(settings >> 4) & 3];
    }
    ~Tolerances() {
        Constants::MIN_MODEL_SIZE = m_minModelSize;
        Constants::ANGLE_EPS = m_angleEps;
        Constants::LENGTH_EPS = m_lengthEps;
    }
    Tolerances(const Tolerances&) = delete;
    Tolerances& operator=(const Tolerances&) = delete;

private:
    double m_minModelSize;
    double m_angleEps;
    double m_lengthEps;
};

// One curve as the input made it, so that the loop can be built again moved, mirrored or
// scaled.
struct CurveRecipe {
    enum class Kind { Line, Bulge, Centre } kind;
    Vector2d start;  // the start, or the centre
    Vector2d end;
    double bulge = 0.0;  // or the radius
    double startAngle = 0.0;
    double sweep = 0.0;
};
using LoopRecipe = std::vector<CurveRecipe>;

OwnerPtr<ICurve2d> MakeCurve(const CurveRecipe& curve) {
    switch (curve.kind) {
        case CurveRecipe::Kind::Line:
            return brel::ILine2d::Create(curve.start, curve.end);
        case CurveRecipe::Kind::Bulge:
            return brel::IArc2d::CreateFromBulge(curve.start, curve.end, curve.bulge);
        default:
            return brel::IArc2d::Create(curve.start, curve.bulge, curve.startAngle, curve.sweep);
    }
}

OwnerPtr<IPolyCurve> ReadLoop(ByteReader& in, double step, LoopRecipe& recipe) {
    OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
    const auto append = [&](const CurveRecipe& curve) {
        recipe.push_back(curve);
        loop->AppendCurve(MakeCurve(curve));
    };
    const std::uint8_t header = in.Byte();
    const int curveCount = header % (kMaxCurves + 1);
    const bool closeBack = (header & 0x80) != 0;
    Vector2d first(in.Number(step), in.Number(step));
    Vector2d current = first;
    for (int k = 0; k < curveCount && !in.Empty(); ++k) {
        const std::uint8_t command = in.Byte();
        switch (command % 5) {
            case 0: {  // a line on from the current point
                const Vector2d next(in.Number(step), in.Number(step));
                append({CurveRecipe::Kind::Line, current, next});
                current = next;
                break;
            }
            case 1: {  // an arc on from the current point, by bulge
                const Vector2d next(in.Number(step), in.Number(step));
                const double bulge = in.Number(1.0 / 64);
                append({CurveRecipe::Kind::Bulge, current, next, bulge});
                current = next;
                break;
            }
            case 2: {  // an arc by centre, radius and angles; the chain goes on from its end
                const Vector2d center(in.Number(step), in.Number(step));
                const double radius = in.Number(step);
                const double startAngle = in.Number(1.0 / 16);
                const double sweep = in.Number(1.0 / 16);
                const CurveRecipe arc{
                    CurveRecipe::Kind::Centre, center, {}, radius, startAngle, sweep};
                current = MakeCurve(arc)->GetEndPoint();
                append(arc);
                break;
            }
            case 3: {  // a line anywhere: the chain breaks
                const Vector2d start(in.Number(step), in.Number(step));
                const Vector2d end(in.Number(step), in.Number(step));
                append({CurveRecipe::Kind::Line, start, end});
                current = end;
                break;
            }
            default:  // the chain jumps without a curve
                current = Vector2d(in.Number(step), in.Number(step));
                break;
        }
    }
    if (closeBack) {
        append({CurveRecipe::Kind::Bulge, current, first, in.Number(1.0 / 64)});
    }
    return loop;
}

// The stand-in's bound (IPolyCurve.h): within 1e-13 of the size, areas of the size squared,
// points also within the rounding of their coordinates.
constexpr double kBound = 1e-13;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Inputs the geometry is judged on: finite, coordinates and radii up to 1e9 mm, bulges up to 1e3.
constexpr double kSaneCoordinate = 1e9;
constexpr double kSaneBulge = 1e3;
// A shift of about 1e6 mm, a power of two so that moving the rounded points back and forth is
// exact.
constexpr double kShift = 1048576.0;

bool IsSane(const std::vector<LoopRecipe>& loops, bool& byCentre) {
    const auto saneValue = [](double v, double limit) { return std::abs(v) <= limit; };
    const auto sanePoint = [&](const Vector2d& p) {
        return saneValue(p.GetX(), kSaneCoordinate) && saneValue(p.GetY(), kSaneCoordinate);
    };
    byCentre = false;
    for (const LoopRecipe& loop : loops) {
        for (const CurveRecipe& curve : loop) {
            if (!sanePoint(curve.start) || !sanePoint(curve.end)) {
                return false;
            }
            if (curve.kind == CurveRecipe::Kind::Centre) {
                byCentre = true;
                if (!saneValue(curve.bulge, kSaneCoordinate) || !std::isfinite(curve.startAngle) ||
                    !std::isfinite(curve.sweep)) {
                    return false;
                }
            } else if (!saneValue(curve.bulge, kSaneBulge)) {
                return false;
            }
        }
    }
    return true;
}

// A transformation applied to a recipe: x' = mirror * scale * x + shift, y' = scale * y + shift
// (mirror -1 turns every curve the other way).
struct Transform {
    double scale = 1.0;
    double mirror = 1.0;
    double shift = 0.0;

    Vector2d Apply(const Vector2d& p) const {
        return {mirror * scale * p.GetX() + shift, scale * p.GetY() + shift};
    }
    CurveRecipe Apply(CurveRecipe curve) const {
        curve.start = Apply(curve.start);
        curve.end = Apply(curve.end);
        if (curve.kind == CurveRecipe::Kind::Centre) {
            curve.bulge *= scale;
            if (mirror < 0.0) {
                curve.startAngle = 3.14159265358979323846 - curve.startAngle;
                curve.sweep = -curve.sweep;
            }
        } else if (curve.kind == CurveRecipe::Kind::Bulge) {
            curve.bulge *= mirror;
        }
        return curve;
    }
};

// The points moved on to a grid of kShift's rounding: where a point p becomes (p + shift) - shift,
// moving it by the shift afterwards is exact.
CurveRecipe Rounded(CurveRecipe curve) {
    const auto round = [](const Vector2d& p) {
        return Vector2d((p.GetX() + kShift) - kShift, (p.GetY() + kShift) - kShift);
    };
    curve.start = round(curve.start);
    curve.end = round(curve.end);
    return curve;
}

struct Answers {
    std::vector<double> areas;
    std::vector<bool> anticlockwise;
    bool hasCentroid = false;
    Vector2d centroid;
    double size = 0.0;       // of the largest loop's box
    double magnitude = 0.0;  // the largest coordinate of any box
};

Answers AnswersOf(const std::vector<LoopRecipe>& loops, const Transform& transform, bool rounded) {
    Answers answers;
    const OwnerPtr<IPolygon> polygon = IPolygon::Create();
    for (const LoopRecipe& recipe : loops) {
        OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
        for (const CurveRecipe& curve : recipe) {
            loop->AppendCurve(MakeCurve(transform.Apply(rounded ? Rounded(curve) : curve)));
        }
        answers.areas.push_back(brel::standin::SignedArea(*loop));
        answers.anticlockwise.push_back(loop->IsAnticlockwise());
        const Box3d box = loop->GetBox();
        if (!box.IsEmpty()) {
            answers.size = std::max({answers.size, box.GetSize().GetX(), box.GetSize().GetY()});
            for (const double v : {box.GetMin().GetX(), box.GetMin().GetY(), box.GetMax().GetX(),
                                   box.GetMax().GetY()}) {
                answers.magnitude = std::max(answers.magnitude, std::abs(v));
            }
        }
        polygon->AddLoop(loop.Get());
    }
    answers.hasCentroid = polygon->CalculateCentroid(answers.centroid);
    return answers;
}

// Within `tolerance`, or both NaN (an invalid arc stays invalid however the loop is moved).
bool Close(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance || (std::isnan(a) && std::isnan(b));
}

bool ClosePoint(const Vector2d& a, const Vector2d& b, double tolerance) {
    return Close(a.GetX(), b.GetX(), tolerance) && Close(a.GetY(), b.GetY(), tolerance);
}

// Moving, mirroring and scaling the input must act on the answers as on the polygon. Checked
// where an answer is well clear of the bound's reach: an orientation where |area| exceeds the
// negligible area by more than the bound, a centroid where the total area is not small against
// the size squared (a centroid of a nearly empty polygon moves with any rounding).
void CheckInvariants(const std::vector<LoopRecipe>& loops) {
    bool byCentre = false;
    if (loops.empty() || !IsSane(loops, byCentre)) {
        return;
    }
    const Answers base = AnswersOf(loops, {}, true);
    const double size = base.size;
    if (!(size > 0.0) || !std::isfinite(size)) {
        return;
    }
    // Lines and arcs from bulges of finite, sane numbers always have a finite area (an arc by
    // centre may be invalid: a negative radius, a sweep over a full turn).
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const bool byBulgeOnly = std::none_of(
            loops[i].begin(), loops[i].end(),
            [](const CurveRecipe& curve) { return curve.kind == CurveRecipe::Kind::Centre; });
        if (byBulgeOnly) {
            TAMO_FUZZ_CHECK(std::isfinite(base.areas[i]));
        }
    }
    const double areaTolerance = kBound * size * size;
    const double negligible = Constants::MIN_MODEL_SIZE * Constants::MIN_MODEL_SIZE;
    double total = 0.0;
    for (const double area : base.areas) {
        total += area;
    }
    const bool centroidDecided = std::abs(total) > std::max(1e-3 * size * size, 2 * negligible);
    const double pointTolerance = kBound * size + 4 * kEpsilon * base.magnitude;

    // Scaled by 2 (exact, arcs by centre included): four times the areas, twice the centroid.
    const Answers doubled = AnswersOf(loops, {2.0, 1.0, 0.0}, true);
    for (std::size_t i = 0; i < base.areas.size(); ++i) {
        TAMO_FUZZ_CHECK(Close(doubled.areas[i], 4 * base.areas[i], 4 * areaTolerance));
        if (std::abs(base.areas[i]) > negligible + areaTolerance) {
            TAMO_FUZZ_CHECK(doubled.anticlockwise[i] == base.anticlockwise[i]);
        }
    }
    if (centroidDecided && base.hasCentroid && doubled.hasCentroid) {
        TAMO_FUZZ_CHECK(ClosePoint(doubled.centroid, base.centroid * 2, 2 * pointTolerance));
    }
    if (byCentre) {
        return;  // an arc by centre, mirrored or moved, has other rounding in its end points
    }

    // Moved by the shift (exactly, from the rounded points): the same areas and orientations, the
    // centroid moved by the shift.
    const Answers moved = AnswersOf(loops, {1.0, 1.0, kShift}, true);
    for (std::size_t i = 0; i < base.areas.size(); ++i) {
        TAMO_FUZZ_CHECK(Close(moved.areas[i], base.areas[i], areaTolerance));
        if (std::abs(base.areas[i]) > negligible + areaTolerance) {
            TAMO_FUZZ_CHECK(moved.anticlockwise[i] == base.anticlockwise[i]);
        }
    }
    if (centroidDecided) {
        TAMO_FUZZ_CHECK(moved.hasCentroid == base.hasCentroid);
        if (base.hasCentroid) {
            TAMO_FUZZ_CHECK(ClosePoint(moved.centroid - Vector2d(kShift, kShift), base.centroid,
                                       pointTolerance + 4 * kEpsilon * kShift));
        }
    }

    // Mirrored: opposite areas and orientations, the centroid mirrored.
    const Answers mirrored = AnswersOf(loops, {1.0, -1.0, 0.0}, true);
    for (std::size_t i = 0; i < base.areas.size(); ++i) {
        TAMO_FUZZ_CHECK(Close(mirrored.areas[i], -base.areas[i], areaTolerance));
        if (std::abs(base.areas[i]) > negligible + areaTolerance) {
            TAMO_FUZZ_CHECK(mirrored.anticlockwise[i] != base.anticlockwise[i]);
        }
    }
    if (centroidDecided) {
        TAMO_FUZZ_CHECK(mirrored.hasCentroid == base.hasCentroid);
        if (base.hasCentroid) {
            const Vector2d expected(-base.centroid.GetX(), base.centroid.GetY());
            TAMO_FUZZ_CHECK(ClosePoint(mirrored.centroid, expected, pointTolerance));
        }
    }
}

// The loop's curves, asked for one by one.
std::vector<OwnerPtr<ICurve2d>> CurvesOf(const IPolyCurve& loop) {
    std::vector<OwnerPtr<ICurve2d>> curves;
    for (int k = 0; k < loop.GetCurveCount(); ++k) {
        curves.push_back(loop.GetCurve(k));
    }
    return curves;
}

void AskAboutLoop(const IPolygon* polygon, int index) {
    const TamoPolygonUtil util;
    const int curveCount = util.GetLoopCurveCount(polygon, index);
    const CurveList curves = util.GetLoopCurves(polygon, index);
    TAMO_FUZZ_CHECK(static_cast<int>(curves.size()) == curveCount);
    for (const OwnerPtr<ICurve2d>& curve : curves) {
        TAMO_FUZZ_CHECK(curve);
    }
    util.GetLoopBox(polygon, index);
    util.IsLoopAnticlockwise(polygon, index);
    util.IsLoopRectangle(polygon, index, 0.0);

    // Out parameters stay as they were where the answer is false (the stand-in's
    // CalculateCentroid leaves the centroid alone when it fails).
    const Vector2d untouched(-12345.5, 6789.25);
    Vector2d centroid = untouched;
    if (!util.GetCentroid(polygon, index, centroid)) {
        TAMO_FUZZ_CHECK(SamePoint(centroid, untouched));
    }
    Vector2d direction = untouched;
    if (!util.GetLongEdgeDir(polygon, index, direction)) {
        TAMO_FUZZ_CHECK(SamePoint(direction, untouched));
    } else {
        TAMO_FUZZ_CHECK(curveCount > 0);
    }
}

// The static operations on copies: the caller's owner stays, the loop grows by the closing
// segment only where it was open.
void ChangeCopies(const IPolygon& polygon, int index) {
    OwnerPtr<IPolygon> copy = polygon.Clone();
    const IPolygon* const held = copy.Get();
    const int loopCount = copy->GetLoopCount();
    const int counted = TamoPolygonUtil::GetCurvesCount4LoopInPolygon(copy, index);
    TAMO_FUZZ_CHECK(copy.Get() == held);
    if (index < 0 || index >= loopCount) {
        TAMO_FUZZ_CHECK(counted == -1);
    } else {
        TAMO_FUZZ_CHECK(copy->GetLoopCount() <= loopCount);
        const int expected =
            index < copy->GetLoopCount() ? TamoPolygonUtil().GetLoopCurveCount(held, index) : -1;
        TAMO_FUZZ_CHECK(counted == expected);
    }

    OwnerPtr<IPolyCurve> loop = polygon.GetLoop(index);
    if (!loop) {
        return;
    }
    const IPolyCurve* const heldLoop = loop.Get();
    const int before = loop->GetCurveCount();
    const bool wasClosed = loop->IsClosed();
    const std::vector<OwnerPtr<ICurve2d>> curves = CurvesOf(*loop);
    TamoPolygonUtil::MakeCurveClosed(loop);
    TAMO_FUZZ_CHECK(loop.Get() == heldLoop);
    const int after = loop->GetCurveCount();
    if (before <= 0 || wasClosed) {
        TAMO_FUZZ_CHECK(after == before);
        return;
    }
    TAMO_FUZZ_CHECK(after == before + 1);
    // The segment runs from the chain's end back to its start, its ends kept as given. Compared
    // only where its length is finite: a segment with a non-finite end answers NaN for both, and
    // one whose ends lie more than DBL_MAX apart has an infinite length and the stand-in then
    // answers NaN for its end point.
    const Vector2d chainStart = curves.front()->GetStartPoint();
    const Vector2d chainEnd = curves.back()->GetEndPoint();
    if (std::isfinite((chainStart - chainEnd).Length())) {
        const OwnerPtr<ICurve2d> segment = loop->GetCurve(before);
        TAMO_FUZZ_CHECK(segment);
        TAMO_FUZZ_CHECK(SamePoint(segment->GetStartPoint(), chainEnd));
        TAMO_FUZZ_CHECK(SamePoint(segment->GetEndPoint(), chainStart));
    }
}

void AskEverything(const IPolygon* polygon) {
    const TamoPolygonUtil util;
    const int loopCount = polygon != nullptr ? polygon->GetLoopCount() : 0;
    int sum = 0;
    for (int i = 0; i < loopCount; ++i) {
        sum += util.GetLoopCurveCount(polygon, i);
    }
    const int curveCount = util.GetCurveCount(polygon);
    TAMO_FUZZ_CHECK(curveCount == sum);

    const CurveList all = util.GetAllCurves(polygon);
    TAMO_FUZZ_CHECK(static_cast<int>(all.size()) == curveCount);
    int visited = 0;
    util.TraverseAllCurves(polygon, [&visited](const ICurve2d* curve, int, int) {
        TAMO_FUZZ_CHECK(curve != nullptr);
        curve->GetLength();
        ++visited;
        return true;
    });
    TAMO_FUZZ_CHECK(visited == curveCount);

    const bool oneLoop = loopCount == 1;
    TAMO_FUZZ_CHECK(util.IsRectangle(polygon, 1.0) ==
                    (oneLoop && util.IsLoopRectangle(polygon, 0, 1.0)));

    const Vector2d tangent = util.GetFirstCurvetEndTangent(polygon);
    if (util.GetLoopCurveCount(polygon, 0) <= 0) {
        TAMO_FUZZ_CHECK(SamePoint(tangent, Vector2d::Zero));
    } else {
        const OwnerPtr<ICurve2d> first = polygon->GetLoop(0)->GetCurve(0);
        TAMO_FUZZ_CHECK(SamePoint(tangent, first->GetEndTangent()));
    }

    for (int i = -1; i <= loopCount; ++i) {
        AskAboutLoop(polygon, i);
        if (polygon != nullptr) {
            ChangeCopies(*polygon, i);
        }
    }
}

}  // namespace
}  // namespace tamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamo::fuzz;
    // Warnings are formatted, as the default sink would, and dropped.
    static const brel::ScopedDebugSink silence(
        [](const brel::DebugWarning& warning) { brel::DebugMessageMgr::FormatLine(warning); });

    ByteReader in(data, size);
    const std::uint8_t settings = in.Byte();
    const Tolerances tolerances(settings);
    const double steps[] = {1.0, 0.25, 1e-3, 1000.0};
    const double step = steps[(settings >> 6) & 3];

    std::vector<OwnerPtr<IPolyCurve>> loops;
    std::vector<LoopRecipe> recipes;
    while (!in.Empty() && static_cast<int>(loops.size()) < kMaxLoops) {
        recipes.emplace_back();
        loops.push_back(ReadLoop(in, step, recipes.back()));
    }
    const OwnerPtr<IPolygon> polygon = IPolygon::Create();
    for (const OwnerPtr<IPolyCurve>& loop : loops) {
        polygon->AddLoop(loop.Get());
    }
    AskEverything(polygon.Get());
    AskEverything(nullptr);
    CheckInvariants(recipes);
    return 0;
}
