// Every operation of tamo::TamoPolygonUtil from several threads at once on the stand-in: the const
// operations on polygons that all threads share, the two static ones on each thread's own
// copies, the warnings of all threads into one sink, and meanwhile another thread installing
// and removing creation factories. Each thread's answers must equal those of a run on one
// thread, and the sink must have received every thread's warnings. Run under ThreadSanitizer
// (the tsan preset) this also shows whether any of it races.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "FaultPlatform.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::hardening {
namespace {

struct Corner {
    double x;
    double y;
    double bulge = 0.0;  // of the curve leaving this corner
};

OwnerPtr<IPolyCurve> StandInLoop(const std::vector<Corner>& corners, bool closed = true) {
    OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
    const std::size_t edges = closed ? corners.size() : corners.size() - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        const Corner& from = corners[i];
        const Corner& to = corners[(i + 1) % corners.size()];
        loop->AppendCurve(
            brel::IArc2d::CreateFromBulge({from.x, from.y}, {to.x, to.y}, from.bulge));
    }
    return loop;
}

OwnerPtr<IPolygon> StandInPolygon(const std::vector<OwnerPtr<IPolyCurve>>& loops) {
    OwnerPtr<IPolygon> polygon = brel::CreationSeam::CreateStandardPolygon();
    for (const OwnerPtr<IPolyCurve>& loop : loops) {
        polygon->AddLoop(loop.Get());
    }
    return polygon;
}

// Shapes that reach every kind of answer: arcs, a hole, an edge split in two, an open chain, a
// strip too narrow to close, and a loop of one zero-length line.
std::vector<OwnerPtr<IPolygon>> SharedPolygons() {
    std::vector<OwnerPtr<IPolygon>> polygons;
    std::vector<OwnerPtr<IPolyCurve>> loops;
    loops.push_back(StandInLoop({{0, 0, 0.25}, {100, 0}, {100, 60}, {0, 60, -0.5}}));
    loops.push_back(StandInLoop({{20, 20}, {20, 40}, {50, 40}, {50, 20}}));  // hole, clockwise
    polygons.push_back(StandInPolygon(loops));
    loops.clear();
    loops.push_back(StandInLoop({{0, 0}, {30, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}}));
    polygons.push_back(StandInPolygon(loops));
    loops.clear();
    loops.push_back(StandInLoop({{0, 0}, {40, 0}, {40, 30, 0.4}, {10, 30}}, false));
    loops.push_back(StandInLoop({{0, 0}, {10, 0}, {10, 0.5}, {0, 0.5}}));
    loops.push_back(StandInLoop({{5, 5}, {5, 5}}, false));
    polygons.push_back(StandInPolygon(loops));
    return polygons;
}

std::string Describe(const ICurve2d* curve) {
    if (curve == nullptr) {
        return "null";
    }
    return Text(curve->GetStartPoint()) + "->" + Text(curve->GetEndPoint()) + " length " +
           Text(curve->GetLength()) + " tangent " + Text(curve->GetEndTangent());
}

std::string Describe(const CurveList& curves) {
    std::string text;
    for (const OwnerPtr<ICurve2d>& curve : curves) {
        text += " [" + Describe(curve.Get()) + "]";
    }
    return text;
}

// Everything one thread asks: every operation on every polygon (and on none), every loop index
// and one beyond each end. The answers as text, one line per question.
std::string AskEverything(const std::vector<const IPolygon*>& polygons) {
    const TamoPolygonUtil util;
    std::string answers;
    for (const IPolygon* polygon : polygons) {
        const int loopCount = polygon != nullptr ? polygon->GetLoopCount() : 0;
        answers += "polygon: curves " + std::to_string(util.GetCurveCount(polygon)) +
                   " rectangle " + std::to_string(util.IsRectangle(polygon, 0.0)) + " tangent " +
                   Text(util.GetFirstCurvetEndTangent(polygon)) + " all" +
                   Describe(util.GetAllCurves(polygon)) + "\n";
        answers += "visited";
        util.TraverseAllCurves(polygon, [&answers](const ICurve2d* curve, int loop, int index) {
            answers +=
                " " + std::to_string(loop) + "/" + std::to_string(index) + " " + Describe(curve);
            return index < 4;  // ends the visit at the fifth curve of a loop
        });
        answers += "\n";
        for (int i = -1; i <= loopCount; ++i) {
            Vector2d centroid(-1, -1);
            const bool hasCentroid = util.GetCentroid(polygon, i, centroid);
            Vector2d direction(-1, -1);
            const bool hasDirection = util.GetLongEdgeDir(polygon, i, direction);
            answers += "loop " + std::to_string(i) + ": curves " +
                       std::to_string(util.GetLoopCurveCount(polygon, i)) + " " +
                       Text(util.GetLoopBox(polygon, i)) + " anticlockwise " +
                       std::to_string(util.IsLoopAnticlockwise(polygon, i)) + " rectangle " +
                       std::to_string(util.IsLoopRectangle(polygon, i, 0.0)) + " centroid " +
                       std::to_string(hasCentroid) + Text(centroid) + " direction " +
                       std::to_string(hasDirection) + Text(direction) + " curves" +
                       Describe(util.GetLoopCurves(polygon, i)) + "\n";
            // The static operations, on this thread's own copies.
            if (polygon != nullptr) {
                OwnerPtr<IPolygon> copy = polygon->Clone();
                answers += "  regularised " +
                           std::to_string(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(copy, i)) +
                           "\n";
                OwnerPtr<IPolyCurve> loop = polygon->GetLoop(i);
                if (loop) {
                    const bool accepted = TamoPolygonUtil::MakeCurveClosed(loop);
                    CurveList after;
                    loop->GetCurves(after);
                    answers +=
                        "  closed " + std::to_string(accepted) + " now" + Describe(after) + "\n";
                }
            }
        }
    }
    OwnerPtr<IPolygon> none;
    OwnerPtr<IPolyCurve> noLoop;
    answers += "owners: " + std::to_string(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(none, 0)) +
               std::to_string(TamoPolygonUtil::MakeCurveClosed(noLoop)) + "\n";
    return answers;
}

TEST(ConcurrencyTest, EveryOperationFromManyThreadsAnswersAsOnOne) {
    const std::vector<OwnerPtr<IPolygon>> owned = SharedPolygons();
    std::vector<const IPolygon*> polygons = {nullptr};
    for (const OwnerPtr<IPolygon>& polygon : owned) {
        polygons.push_back(polygon.Get());
    }

    // The manager serialises deliveries, so the sink keeps its count without a lock.
    std::map<std::string, long> warnings;
    const brel::ScopedDebugSink sink([&warnings](const brel::DebugWarning& warning) {
        ++warnings[warning.function + ": " + brel::ToUtf8(warning.message)];
    });

    const std::string expected = AskEverything(polygons);
    const std::map<std::string, long> warningsOfOne = warnings;
    ASSERT_FALSE(warningsOfOne.empty());
    warnings.clear();

    constexpr int kThreads = 4;
    constexpr int kRounds = 8;
    std::atomic<bool> go{false};
    std::atomic<int> working{kThreads};
    std::vector<std::string> answers(kThreads * kRounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                answers[t * kRounds + round] = AskEverything(polygons);
            }
            --working;
        });
    }
    // Meanwhile, creations are redirected to factories that wrap the platform's own and count.
    std::atomic<long> polygonsMade{0};
    std::atomic<long> linesMade{0};
    std::thread swapper([&] {
        while (!go.load()) {
            std::this_thread::yield();
        }
        while (working.load() > 0) {
            const brel::ScopedPolygonFactory polygonFactory([&polygonsMade] {
                ++polygonsMade;
                return brel::CreationSeam::CreateStandardPolygon();
            });
            const brel::ScopedLineFactory lineFactory(
                [&linesMade](const Vector2d& start, const Vector2d& end) {
                    ++linesMade;
                    return brel::CreationSeam::CreateStandardLine(start, end);
                });
            std::this_thread::yield();
        }
    });
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    swapper.join();

    for (int i = 0; i < kThreads * kRounds; ++i) {
        EXPECT_EQ(answers[i], expected) << "thread " << i / kRounds << ", round " << i % kRounds;
    }
    std::map<std::string, long> expectedWarnings;
    for (const auto& [warning, count] : warningsOfOne) {
        expectedWarnings[warning] = count * kThreads * kRounds;
    }
    EXPECT_EQ(warnings, expectedWarnings);
}

// A host's logging sink that itself asks the library something that warns: each warning of the
// threads' own calls comes back into the sink, which answers it with one more call. Run with a
// time limit, since a manager that held a lock while delivering would hang here for good.
TEST(ConcurrencyTest, SinkThatCallsTheLibraryFromManyThreadsCompletes) {
    constexpr int kThreads = 4;
    constexpr int kCallsEach = 100;
    long outer = 0;   // warnings of the threads' own calls
    long nested = 0;  // warnings of the sink's calls; both counted under the sink's serialisation
    const brel::ScopedDebugSink sink([&](const brel::DebugWarning& warning) {
        if (warning.message == L"pLoop为空") {
            ++nested;
            return;
        }
        ++outer;
        // A one-loop polygon asked for loop 1 reports "pLoop为空" and nothing else.
        const OwnerPtr<IPolygon> polygon = StandInPolygon({});
        EXPECT_TRUE(TamoPolygonUtil().GetLoopCurves(polygon.Get(), 1).empty());
    });

    std::packaged_task<void()> run([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < kCallsEach; ++i) {
                    // A null polygon: "pIPolygon为空".
                    EXPECT_TRUE(TamoPolygonUtil().GetLoopCurves(nullptr, 0).empty());
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
    std::future<void> done = run.get_future();
    std::thread(std::move(run)).detach();
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        std::fprintf(stderr, "still running after 20 s: the sink's call back deadlocked\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    done.get();
    EXPECT_EQ(outer, kThreads * kCallsEach);
    EXPECT_EQ(nested, outer);
}

}  // namespace
}  // namespace tamo::hardening
