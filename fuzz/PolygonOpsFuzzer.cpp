// Builds a polygon on the stand-in from the fuzzer's bytes (lines, arcs by centre and by bulge,
// chains that break, degenerate and non-finite values, the platform's tolerances changed) and
// asks every operation of tamo::TamoPolygonUtil about it, checking the answers against each
// other where the contract ties them together.
//
// Input: one byte of settings (tolerances, the grid step), then loops, each a header byte
// (curve count, whether the loop is closed back to its start) and one command per curve.

#include <cstdint>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Constants.h"
#include "FuzzSupport.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::fuzz {
namespace {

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

OwnerPtr<IPolyCurve> ReadLoop(ByteReader& in, double step) {
    OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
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
                loop->AppendCurve(brel::ILine2d::Create(current, next));
                current = next;
                break;
            }
            case 1: {  // an arc on from the current point, by bulge
                const Vector2d next(in.Number(step), in.Number(step));
                const double bulge = in.Number(1.0 / 64);
                loop->AppendCurve(brel::IArc2d::CreateFromBulge(current, next, bulge));
                current = next;
                break;
            }
            case 2: {  // an arc by centre, radius and angles; the chain goes on from its end
                const Vector2d center(in.Number(step), in.Number(step));
                const double radius = in.Number(step);
                const double startAngle = in.Number(1.0 / 16);
                const double sweep = in.Number(1.0 / 16);
                OwnerPtr<ICurve2d> arc(brel::IArc2d::Create(center, radius, startAngle, sweep));
                current = arc->GetEndPoint();
                loop->AppendCurve(std::move(arc));
                break;
            }
            case 3: {  // a line anywhere: the chain breaks
                const Vector2d start(in.Number(step), in.Number(step));
                const Vector2d end(in.Number(step), in.Number(step));
                loop->AppendCurve(brel::ILine2d::Create(start, end));
                current = end;
                break;
            }
            default:  // the chain jumps without a curve
                current = Vector2d(in.Number(step), in.Number(step));
                break;
        }
    }
    if (closeBack) {
        loop->AppendCurve(brel::IArc2d::CreateFromBulge(current, first, in.Number(1.0 / 64)));
    }
    return loop;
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
    while (!in.Empty() && static_cast<int>(loops.size()) < kMaxLoops) {
        loops.push_back(ReadLoop(in, step));
    }
    const OwnerPtr<IPolygon> polygon = IPolygon::Create();
    for (const OwnerPtr<IPolyCurve>& loop : loops) {
        polygon->AddLoop(loop.Get());
    }
    AskEverything(polygon.Get());
    AskEverything(nullptr);
    return 0;
}
