/*
 * Checks that IPolygon::Create and ILine2d::Create hand over whatever the installed factory makes,
 * and go back to the earlier factory when a scope ends. The installed factory is state shared by
 * all threads, so tests install theirs through scoped objects. The factories build with the
 * CreateStandard functions, since Create would lead back to the factory itself.
 */
#include "BrelGeometryInterface/CreationSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BrelGeometryInterface/IArc2d.h"

namespace {

using brel::CreationSeam;
using brel::ILine2d;
using brel::IPolygon;
using brel::OwnerPtr;
using brel::ScopedLineFactory;
using brel::ScopedPolygonFactory;
using brel::Vector2d;

TEST(CreationSeamTest, InstalledPolygonFactoryMakesWhatCreateReturns) {
    int calls = 0;
    const IPolygon* made = nullptr;
    {
        ScopedPolygonFactory factory([&] {
            ++calls;
            auto polygon = CreationSeam::CreateStandardPolygon();
            // The raw address is noted before ownership moves to the caller; the comparison below
            // then shows that Create passes on this very object, not a copy.
            made = polygon.Get();
            return polygon;
        });
        const auto polygon = IPolygon::Create();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(polygon.Get(), made);
    }
    const auto standard = IPolygon::Create();
    EXPECT_TRUE(standard);
    EXPECT_EQ(calls, 1) << "the factory outlived its scope";
}

TEST(CreationSeamTest, FactoryResultIsReturnedAsItIsEvenEmpty) {
    ScopedPolygonFactory polygons([] { return OwnerPtr<IPolygon>(); });
    ScopedLineFactory lines([](const Vector2d&, const Vector2d&) { return OwnerPtr<ILine2d>(); });

    // An empty result must come through as empty; Create does not replace it with a standard
    // polygon.
    EXPECT_FALSE(IPolygon::Create());
    EXPECT_FALSE(ILine2d::Create({0, 0}, {1, 1}));
    // The platform's own creations stay available to a factory.
    EXPECT_TRUE(CreationSeam::CreateStandardPolygon());
    EXPECT_TRUE(CreationSeam::CreateStandardLine({0, 0}, {1, 1}));
    // A straight bulge curve is the platform's own line, whatever factory is installed.
    EXPECT_TRUE(brel::IArc2d::CreateFromBulge({0, 0}, {1, 1}, 0.0));
}

TEST(CreationSeamTest, LineFactoryReceivesTheEnds) {
    std::vector<std::pair<Vector2d, Vector2d>> requests;
    ScopedLineFactory factory([&](const Vector2d& start, const Vector2d& end) {
        requests.emplace_back(start, end);
        return CreationSeam::CreateStandardLine(start, end);
    });

    const auto line = ILine2d::Create({1, 2}, {3, 4});

    // A fatal check, because indexing requests[0] below needs an element.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, Vector2d(1, 2));
    EXPECT_EQ(requests[0].second, Vector2d(3, 4));
    EXPECT_EQ(line->GetEndPoint(), Vector2d(3, 4));
}

TEST(CreationSeamTest, NestedScopesPutThePreviousFactoryBack) {
    int outerCalls = 0;
    int innerCalls = 0;
    ScopedPolygonFactory outer([&] {
        ++outerCalls;
        return CreationSeam::CreateStandardPolygon();
    });
    {
        ScopedPolygonFactory inner([&] {
            ++innerCalls;
            return CreationSeam::CreateStandardPolygon();
        });
        IPolygon::Create();
    }
    // With inner gone, this creation must reach outer. A count of 0 would mean the scope restored
    // the standard creation, and 2 that inner's creation had reached outer as well.
    IPolygon::Create();

    EXPECT_EQ(innerCalls, 1);
    EXPECT_EQ(outerCalls, 1);
}

TEST(CreationSeamTest, SwappingFactoriesWhileOtherThreadsCreateRoutesEveryCreation) {
    // Two counting factories take turns; every creation must go through exactly one of them.
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    // Each call makes a new factory that holds only a reference, so both counters must outlive
    // every installed factory; they are declared before the scoped one for that reason.
    const auto counting = [](std::atomic<int>& counter) {
        return CreationSeam::PolygonFactory([&counter] {
            ++counter;
            return CreationSeam::CreateStandardPolygon();
        });
    };
    ScopedPolygonFactory installed(counting(first));
    constexpr int kThreads = 4;
    constexpr int kCreationsEach = 2000;
    std::atomic<int> empty{0};
    std::atomic<bool> done{false};

    std::thread swapper([&] {
        for (int i = 0; !done; ++i) {
            CreationSeam::SetPolygonFactory(counting(i % 2 == 0 ? second : first));
        }
    });
    std::vector<std::thread> creators;
    for (int t = 0; t < kThreads; ++t) {
        creators.emplace_back([&] {
            for (int i = 0; i < kCreationsEach; ++i) {
                if (!IPolygon::Create()) {
                    ++empty;
                }
            }
        });
    }
    for (std::thread& creator : creators) {
        creator.join();
    }
    // Set only after the creators are joined, so swapping goes on during all their creations.
    done = true;
    swapper.join();

    EXPECT_EQ(empty.load(), 0);
    // 4 * 2000 = 8000 creations: a lower sum means one bypassed both factories, a higher one that
    // some were counted twice.
    EXPECT_EQ(first.load() + second.load(), kThreads * kCreationsEach);
}

}  // namespace
