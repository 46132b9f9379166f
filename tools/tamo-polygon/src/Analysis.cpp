#include "Analysis.h"

#include <stdexcept>
#include <utility>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Constants.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::tool {

using brel::ICurve2d;
using brel::IPolyCurve;
using brel::IPolygon;
using brel::OwnerPtr;

namespace {

OwnerPtr<IPolyCurve> BuildLoop(const PlanLoop& loop) {
    OwnerPtr<IPolyCurve> opLoop = IPolyCurve::Create();
    const std::size_t n = loop.vertices.size();
    for (int edge = 0; edge < loop.EdgeCount(); ++edge) {
        const PlanVertex& from = loop.vertices[static_cast<std::size_t>(edge)];
        const PlanVertex& to = loop.vertices[(static_cast<std::size_t>(edge) + 1) % n];
        // A zero bulge gives a straight line, so every edge goes through the one creation.
        OwnerPtr<ICurve2d> opCurve = brel::IArc2d::CreateFromBulge(
            Vector2d(from.x, from.y), Vector2d(to.x, to.y), from.bulge);
        if (!opLoop->AppendCurve(std::move(opCurve))) {
            throw std::runtime_error("the platform refused edge " + std::to_string(edge));
        }
    }
    return opLoop;
}

std::optional<Box2d> ToBox(const brel::Box3d& box) {
    if (box.IsEmpty()) {
        return std::nullopt;
    }
    return Box2d{Vector2d(box.GetMin().GetX(), box.GetMin().GetY()),
                 Vector2d(box.GetMax().GetX(), box.GetMax().GetY())};
}

// Closes a copy of the loop, so that the report keeps describing the loop as read, and reads the
// appended segment off the copy.
ClosingReport CloseCopy(const IPolyCurve& loop) {
    OwnerPtr<IPolyCurve> opCopy = loop.Clone();
    const int curveCountBefore = opCopy->GetCurveCount();
    ClosingReport closing;
    closing.accepted = TamoPolygonUtil::MakeCurveClosed(opCopy);
    closing.curveCountAfter = opCopy->GetCurveCount();
    if (closing.curveCountAfter == curveCountBefore + 1) {
        const OwnerPtr<ICurve2d> opSegment = opCopy->GetCurve(closing.curveCountAfter - 1);
        if (opSegment) {
            closing.segment = Segment{opSegment->GetStartPoint(), opSegment->GetEndPoint()};
        }
    }
    return closing;
}

}  // namespace

PolygonReport Analyse(const PlanPolygon& polygon, const std::string& source, int index) {
    PolygonReport report;
    report.source = source;
    report.index = index;
    report.name = polygon.name;

    // The sink is the process's, so it is in place only while this polygon is asked about; it
    // tags each warning with the loop in question.
    int currentLoop = -1;
    const brel::ScopedDebugSink sink([&](const brel::DebugWarning& warning) {
        report.warnings.push_back(WarningRecord{currentLoop, warning.function,
                                                brel::ToUtf8(warning.message),
                                                brel::DebugMessageMgr::FormatLine(warning)});
    });

    std::vector<OwnerPtr<IPolyCurve>> loops;
    OwnerPtr<IPolygon> opPolygon = IPolygon::Create();
    if (!opPolygon) {
        throw std::runtime_error("the platform made no polygon");
    }
    for (const PlanLoop& planLoop : polygon.loops) {
        loops.push_back(BuildLoop(planLoop));
        if (!opPolygon->AddLoop(loops.back().Get())) {
            throw std::runtime_error("the platform refused a loop");
        }
    }
    const IPolygon* pPolygon = opPolygon.Get();
    const TamoPolygonUtil util;
    // The library ignores the tolerance of its rectangle tests; the platform's is passed anyway.
    const double tolerance = brel::Constants::LENGTH_EPS;

    report.loopCount = static_cast<int>(polygon.loops.size());
    report.curveCount = util.GetCurveCount(pPolygon);
    report.allCurvesCount = static_cast<int>(util.GetAllCurves(pPolygon).size());
    util.TraverseAllCurves(pPolygon, [&](const ICurve2d*, int, int) {
        ++report.traversedCurveCount;
        return true;
    });
    report.rectangle = util.IsRectangle(pPolygon, tolerance);
    report.firstCurveEndTangent = util.GetFirstCurvetEndTangent(pPolygon);

    for (int i = 0; i < report.loopCount; ++i) {
        currentLoop = i;
        const PlanLoop& planLoop = polygon.loops[static_cast<std::size_t>(i)];
        LoopReport loop;
        loop.index = i;
        loop.closed = planLoop.closed;
        loop.vertexCount = static_cast<int>(planLoop.vertices.size());
        loop.curveCount = util.GetLoopCurveCount(pPolygon, i);
        {
            // Regularising changes the polygon in place, so each loop gets a fresh copy.
            OwnerPtr<IPolygon> opCopy = opPolygon->Clone();
            loop.regularisedCurveCount = TamoPolygonUtil::GetCurvesCount4LoopInPolygon(opCopy, i);
        }
        loop.box = ToBox(util.GetLoopBox(pPolygon, i));
        loop.anticlockwise = util.IsLoopAnticlockwise(pPolygon, i);
        loop.rectangle = util.IsLoopRectangle(pPolygon, i, tolerance);
        if (Vector2d centroid; util.GetCentroid(pPolygon, i, centroid)) {
            loop.centroid = centroid;
        }
        if (Vector2d direction; util.GetLongEdgeDir(pPolygon, i, direction)) {
            loop.longEdgeDirection = direction;
        }
        if (!planLoop.closed) {
            loop.closing = CloseCopy(*loops[static_cast<std::size_t>(i)]);
        }
        report.loops.push_back(std::move(loop));
    }
    return report;
}

}  // namespace tamo::tool
