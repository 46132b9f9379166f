#include "analysis/Analysis.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Constants.h"
#include "TamoVekPolygonUtils.h"
#include "analysis/Quantities.h"
#include "analysis/Validity.h"

namespace tamo::tool {

using brel::ICurve2d;
using brel::IPolyCurve;
using brel::IPolygon;
using brel::OwnerPtr;

namespace {

// The loop's edges as the platform's curves, in the loop's own direction or, `reversed`, run the
// other way: each edge from its end to its start, its bulge negated.
OwnerPtr<IPolyCurve> BuildLoop(const PlanLoop& loop, bool reversed = false) {
    OwnerPtr<IPolyCurve> opLoop = IPolyCurve::Create();
    const std::size_t n = loop.vertices.size();
    const int edges = loop.EdgeCount();
    for (int k = 0; k < edges; ++k) {
        const int edge = reversed ? edges - 1 - k : k;
        const PlanVertex& from = loop.vertices[static_cast<std::size_t>(edge)];
        const PlanVertex& to = loop.vertices[(static_cast<std::size_t>(edge) + 1) % n];
        const Vector2d start(from.x, from.y);
        const Vector2d end(to.x, to.y);
        // A zero bulge gives a straight line, so every edge goes through the one creation.
        OwnerPtr<ICurve2d> opCurve = reversed
                                         ? brel::IArc2d::CreateFromBulge(end, start, -from.bulge)
                                         : brel::IArc2d::CreateFromBulge(start, end, from.bulge);
        if (!opLoop->AppendCurve(std::move(opCurve))) {
            throw std::runtime_error("the platform refused edge " + std::to_string(edge));
        }
    }
    return opLoop;
}

bool ReversedIsAnticlockwise(const PlanLoop& loop) {
    const OwnerPtr<IPolyCurve> opReversed = BuildLoop(loop, true);
    OwnerPtr<IPolygon> opAlone = IPolygon::Create();
    if (!opAlone || !opAlone->AddLoop(opReversed.Get())) {
        throw std::runtime_error("the platform refused a loop");
    }
    return TamoPolygonUtil().IsLoopAnticlockwise(opAlone.Get(), 0);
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

// The polygon a thread is analysing, and the loop it is asking about (-1: the polygon).
struct Collector {
    PolygonReport* report = nullptr;
    int loop = -1;
};
thread_local Collector* t_collector = nullptr;
std::atomic<int> g_routes{0};

// Makes `collector` the thread's own for the scope, and puts back the one before.
class CollectorScope {
public:
    explicit CollectorScope(Collector& collector) : m_previous(t_collector) {
        t_collector = &collector;
    }
    ~CollectorScope() { t_collector = m_previous; }
    CollectorScope(const CollectorScope&) = delete;
    CollectorScope& operator=(const CollectorScope&) = delete;

private:
    Collector* m_previous;
};

const char* Count(int n) {
    static const char* const words[] = {"zero", "one", "two",   "three", "four",
                                        "five", "six", "seven", "eight", "nine"};
    return n >= 0 && n < 10 ? words[n] : nullptr;
}

std::string CountText(int n) {
    const char* word = Count(n);
    return word != nullptr ? std::string(word) : std::to_string(n);
}

// The loops that regularising removes: the platform regularises loop by loop and removes the
// loops left without curves, so each loop is tried on a polygon of its own (only called once
// the polygon's loop count has dropped, so a polygon without removed loops pays nothing).
std::vector<int> RemovedLoops(const std::vector<OwnerPtr<IPolyCurve>>& loops) {
    std::vector<int> removed;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        OwnerPtr<IPolygon> opAlone = IPolygon::Create();
        if (!opAlone || !opAlone->AddLoop(loops[i].Get())) {
            throw std::runtime_error("the platform refused a loop");
        }
        opAlone->Regularize(brel::Constants::MIN_MODEL_SIZE, brel::Constants::ANGLE_EPS);
        if (opAlone->GetLoopCount() == 0) {
            removed.push_back(static_cast<int>(i));
        }
    }
    return removed;
}

}  // namespace

std::string OrientationText(const LoopReport& loop) {
    if (loop.anticlockwise) {
        return "anticlockwise";
    }
    return IsZeroArea(loop) ? "not anticlockwise (zero area)" : "clockwise";
}

double LengthTolerance() {
    return brel::Constants::LENGTH_EPS;
}

bool ChangedByRegularising(const PolygonReport& report, const LoopReport& loop) {
    const std::vector<int>& removed = report.removedByRegularising;
    if (std::find(removed.begin(), removed.end(), loop.index) != removed.end()) {
        return true;
    }
    // The regularised copy numbers only the loops that stay, so this loop's regularised count is
    // the one asked at its index less the removed loops before it.
    const auto before =
        std::count_if(removed.begin(), removed.end(), [&](int r) { return r < loop.index; });
    const auto at = static_cast<std::size_t>(loop.index - static_cast<int>(before));
    return at < report.loops.size() && report.loops[at].regularisedCurveCount != loop.curveCount;
}

int RefusedClosings(const PolygonReport& report) {
    return static_cast<int>(std::count_if(
        report.loops.begin(), report.loops.end(),
        [](const LoopReport& loop) { return loop.closing && !loop.closing->accepted; }));
}

int LoopsChangedByRegularising(const PolygonReport& report) {
    return static_cast<int>(
        std::count_if(report.loops.begin(), report.loops.end(),
                      [&](const LoopReport& loop) { return ChangedByRegularising(report, loop); }));
}

std::string IndexShiftNote(const PolygonReport& report) {
    const std::vector<int>& removed = report.removedByRegularising;
    // Removed loops at the end shift no index.
    std::size_t shifting = removed.size();
    while (shifting > 0 && removed[shifting - 1] ==
                               report.loopCount - static_cast<int>(removed.size() - shifting) - 1) {
        --shifting;
    }
    if (shifting == 0) {
        return std::string();
    }
    const int count = static_cast<int>(removed.size());
    std::string note = "regularising removed " + std::to_string(count) +
                       (count == 1 ? " loop" : " loops") + ": loop indices after loop " +
                       std::to_string(removed[0]) + " shift by one";
    for (std::size_t i = 1; i < shifting; ++i) {
        note += ", after loop " + std::to_string(removed[i]) + " by " +
                CountText(static_cast<int>(i) + 1);
    }
    return note;
}

WarningRoute::WarningRoute() {
    // The sink is in place before the previous one is known, so the handle to it is guarded.
    struct Shared {
        std::mutex mutex;
        brel::DebugMessageMgr::Sink previous;
    };
    const auto shared = std::make_shared<Shared>();
    m_previous = brel::DebugMessageMgr::GetDebugMessageMgr().SetSink(
        [shared](const brel::DebugWarning& warning) {
            if (Collector* collector = t_collector) {
                collector->report->warnings.push_back(
                    WarningRecord{collector->loop, warning.function, brel::ToUtf8(warning.message),
                                  brel::DebugMessageMgr::FormatLine(warning)});
                return;
            }
            brel::DebugMessageMgr::Sink previous;
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                previous = shared->previous;
            }
            if (previous) {
                previous(warning);
            } else {
                std::cerr << brel::DebugMessageMgr::FormatLine(warning) << '\n';
            }
        });
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->previous = m_previous;
    }
    ++g_routes;
}

WarningRoute::~WarningRoute() {
    --g_routes;
    brel::DebugMessageMgr::GetDebugMessageMgr().SetSink(std::move(m_previous));
}

PolygonReport Analyse(const PlanPolygon& polygon, const std::string& source, int index) {
    PolygonReport report;
    report.source = source;
    report.index = index;
    report.name = polygon.name;
    report.layer = polygon.layer;

    // The warnings this thread causes land in the report, tagged with the loop in question.
    std::optional<WarningRoute> ownRoute;
    if (g_routes.load() == 0) {
        ownRoute.emplace();
    }
    Collector collector{&report, -1};
    const CollectorScope scope(collector);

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

    // Regularising changes the polygon in place and is idempotent, so one copy serves every loop:
    // the first question regularises it, the others find it regular already.
    OwnerPtr<IPolygon> opRegularised = opPolygon->Clone();
    for (int i = 0; i < report.loopCount; ++i) {
        collector.loop = i;
        const PlanLoop& planLoop = polygon.loops[static_cast<std::size_t>(i)];
        LoopReport loop;
        loop.index = i;
        loop.closed = planLoop.closed;
        loop.vertexCount = static_cast<int>(planLoop.vertices.size());
        loop.curveCount = util.GetLoopCurveCount(pPolygon, i);
        loop.regularisedCurveCount =
            TamoPolygonUtil::GetCurvesCount4LoopInPolygon(opRegularised, i);
        loop.box = ToBox(util.GetLoopBox(pPolygon, i));
        loop.anticlockwise = util.IsLoopAnticlockwise(pPolygon, i);
        loop.reversedAnticlockwise = !loop.anticlockwise && ReversedIsAnticlockwise(planLoop);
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
        MeasureLoop(*loops[static_cast<std::size_t>(i)], planLoop, loop);
        report.loops.push_back(loop);
    }
    collector.loop = -1;
    if (opRegularised->GetLoopCount() < report.loopCount) {
        report.removedByRegularising = RemovedLoops(loops);
    }
    MeasurePolygon(report);
    report.problems = FindProblems(loops, polygon, report.loops);
    return report;
}

}  // namespace tamo::tool
