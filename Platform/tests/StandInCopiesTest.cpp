// The stand-in's copies from many threads at once: loops and polygons share their storage
// between copies until one of them changes, so threads that each hold copies of one source read
// and change storage that other threads' copies still share. Each thread's copies must answer as
// a copy made on one thread does, and the source must answer as before. Run under
// ThreadSanitizer (the tsan preset) this also shows whether the sharing races.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/IPolygon.h"

namespace {

using brel::IArc2d;
using brel::IPolyCurve;
using brel::IPolygon;
using brel::OwnerPtr;
using brel::Vector2d;

OwnerPtr<IPolyCurve> Loop(const std::vector<Vector2d>& corners, double bulge = 0.0) {
    OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        loop->AppendCurve(IArc2d::CreateFromBulge(corners[i], corners[(i + 1) % corners.size()],
                                                  i == 0 ? bulge : 0.0));
    }
    return loop;
}

// An outline with an arc and a split side (which Regularize merges), a hole, and a loop of
// many corners.
OwnerPtr<IPolygon> Source() {
    OwnerPtr<IPolygon> polygon = brel::CreationSeam::CreateStandardPolygon();
    polygon->AddLoop(Loop({{0, 0}, {100, 0}, {200, 0}, {200, 100}, {0, 100}}, 0.3).Get());
    polygon->AddLoop(Loop({{20, 20}, {20, 40}, {50, 40}, {50, 20}}).Get());
    std::vector<Vector2d> many;
    for (int i = 0; i < 500; ++i) {
        many.push_back({300.0 + i, i % 2 == 0 ? 0.0 : 1.0});
    }
    many.push_back({800, 50});
    many.push_back({300, 50});
    polygon->AddLoop(Loop(many).Get());
    return polygon;
}

// What one loop answers, as text (exact, so that "the same" means the same bits).
std::string Describe(const IPolyCurve& loop) {
    const brel::Box3d box = loop.GetBox();
    std::string text = std::to_string(loop.GetCurveCount()) + (loop.IsClosed() ? " closed" : "") +
                       (loop.IsAnticlockwise() ? " ccw" : " cw");
    for (const double value :
         {box.GetMin().GetX(), box.GetMin().GetY(), box.GetMax().GetX(), box.GetMax().GetY()}) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, " %a", value);
        text += buffer;
    }
    return text;
}

std::string Describe(const IPolygon& polygon) {
    std::string text;
    for (int i = 0; i < polygon.GetLoopCount(); ++i) {
        text += Describe(*polygon.GetLoop(i)) + "; ";
    }
    Vector2d centroid;
    if (polygon.CalculateCentroid(centroid)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "centroid %a %a", centroid.GetX(), centroid.GetY());
        text += buffer;
    }
    return text;
}

// The ends of curves handed out, as text.
std::string Describe(const brel::CurveList& curves) {
    std::string text = std::to_string(curves.size()) + " curves";
    for (const OwnerPtr<brel::ICurve2d>& curve : curves) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " %a,%a", curve->GetEndPoint().GetX(),
                      curve->GetEndPoint().GetY());
        text += buffer;
    }
    return text;
}

// What one round of a thread does to its copies, as text: take the curves of a loop copy (which
// outlive it), change a loop copy, add it to a polygon copy, regularise the polygon copy (twice),
// and describe all of it.
std::string Round(const IPolygon& source, const IPolyCurve& sharedLoop, int round) {
    std::string text;
    brel::CurveList curves;
    source.GetLoop((round + 1) % source.GetLoopCount())->GetCurves(curves);
    curves.push_back(sharedLoop.GetCurve(round % sharedLoop.GetCurveCount()));
    text += Describe(curves) + " | ";
    OwnerPtr<IPolyCurve> loop = source.GetLoop(round % source.GetLoopCount());
    text += Describe(*loop) + " | ";
    loop->AppendCurve(IArc2d::CreateFromBulge({1000, 1000}, {1001, 1000}, 0.0));
    text += Describe(*loop) + " | ";

    OwnerPtr<IPolyCurve> other = sharedLoop.Clone();
    other->AppendCurve(IArc2d::CreateFromBulge({-5, -5}, {-6, -6}, 0.0));
    text += Describe(*other) + " | ";

    OwnerPtr<IPolygon> copy = source.Clone();
    copy->AddLoop(loop.Get());
    copy->AddLoop(&sharedLoop);
    text += std::to_string(copy->Regularize(0.001, 1e-6));
    text += std::to_string(copy->Regularize(0.001, 1e-6)) + " ";
    text += Describe(*copy);
    return text;
}

TEST(StandInCopiesTest, CopiesReadAndChangedOnManyThreadsAtOnce) {
    const OwnerPtr<IPolygon> source = Source();
    const OwnerPtr<IPolyCurve> sharedLoop = source->GetLoop(2);
    const std::string sourceBefore = Describe(*source);
    constexpr int kRounds = 60;
    std::vector<std::string> expected;
    for (int round = 0; round < kRounds; ++round) {
        expected.push_back(Round(*source, *sharedLoop, round));
    }

    // Pairs of threads that hold the only two copies of one loop: one reads its copy and lets it
    // go while the other changes its own, which then may or may not still be shared.
    constexpr int kThreads = 8;
    std::vector<OwnerPtr<IPolyCurve>> pairCopies;
    for (int t = 0; t < kThreads; t += 2) {
        const OwnerPtr<IPolyCurve> base = source->GetLoop(0);
        pairCopies.push_back(base->Clone());
        pairCopies.push_back(base->Clone());
    }
    const std::string pairBefore = Describe(*pairCopies[0]);
    std::string pairAfter;
    {
        OwnerPtr<IPolyCurve> changed = pairCopies[0]->Clone();
        changed->AppendCurve(IArc2d::CreateFromBulge({0, 100}, {0, 0}, 0.0));
        pairAfter = Describe(*changed);
    }

    std::vector<std::vector<std::string>> answers(kThreads);
    std::vector<std::string> pairAnswers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            OwnerPtr<IPolyCurve>& mine = pairCopies[static_cast<std::size_t>(t)];
            if (t % 2 == 0) {
                pairAnswers[t] = Describe(*mine);
                mine.Reset();
            } else {
                mine->AppendCurve(IArc2d::CreateFromBulge({0, 100}, {0, 0}, 0.0));
                pairAnswers[t] = Describe(*mine);
            }
            for (int round = 0; round < kRounds; ++round) {
                answers[t].push_back(Round(*source, *sharedLoop, round));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(answers[t], expected);
        EXPECT_EQ(pairAnswers[t], t % 2 == 0 ? pairBefore : pairAfter);
    }
    EXPECT_EQ(Describe(*source), sourceBefore);
}

}  // namespace
