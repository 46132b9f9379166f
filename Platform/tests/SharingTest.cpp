// The stand-in's copies share their storage until one of them changes: which operations share,
// which detach, and that a copy never changes what it was copied from. The many-threads side of
// the same contract is in StandInCopiesTest.cpp.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "BrelGeometryInterface/IArc2d.h"
#include "GeometryExpect.h"
#include "Shapes.h"
#include "SharedBlock.h"
#include "StandInMeasures.h"

namespace {

using brel::standin::SharesStorage;
using namespace brel::test;

// What a loop answers, to show that a copy's changes leave its source alone.
struct LoopAnswers {
    int curveCount;
    double area;
    brel::Box3d box;
    bool closed;

    explicit LoopAnswers(const brel::IPolyCurve& loop)
        : curveCount(loop.GetCurveCount()),
          area(brel::standin::SignedArea(loop)),
          box(loop.GetBox()),
          closed(loop.IsClosed()) {}
};

void ExpectSameAnswers(const LoopAnswers& a, const LoopAnswers& b) {
    EXPECT_EQ(a.curveCount, b.curveCount);
    EXPECT_EQ(a.area, b.area);
    EXPECT_EQ(a.box.GetMin(), b.box.GetMin());
    EXPECT_EQ(a.box.GetMax(), b.box.GetMax());
    EXPECT_EQ(a.closed, b.closed);
}

brel::OwnerPtr<brel::ICurve2d> Line(double x0, double y0, double x1, double y1) {
    return brel::IArc2d::CreateFromBulge({x0, y0}, {x1, y1}, 0.0);
}

// A value that counts how many of its kind are alive, to see when a SharedBlock frees its block.
int g_liveValues = 0;

struct CountedValue {
    CountedValue() { ++g_liveValues; }
    CountedValue(const CountedValue& other) : number(other.number) { ++g_liveValues; }
    CountedValue& operator=(const CountedValue&) = default;
    ~CountedValue() { --g_liveValues; }
    int number = 0;
};

using CountedBlock = brel::standin::SharedBlock<CountedValue>;

// The block that loops and polygons share is freed by its last owner, whichever that is, and not
// before: every copy, assignment and detaching write keeps the count of owners right.
TEST(SharedBlockTest, TheLastOwnerFreesTheBlock) {
    g_liveValues = 0;
    {
        CountedBlock first;
        EXPECT_EQ(g_liveValues, 0);  // no block for the default value
        first.Mutable().number = 1;
        EXPECT_EQ(g_liveValues, 1);
        {
            const CountedBlock copy(first);
            const CountedBlock copyOfCopy = copy;
            EXPECT_TRUE(copyOfCopy.SharesWith(first));
        }
        EXPECT_EQ(g_liveValues, 1);  // the copies gone, the first owner keeps the block

        CountedBlock later(first);
        first = CountedBlock();  // the first owner lets go; `later` is the last
        EXPECT_EQ(g_liveValues, 1);
        EXPECT_EQ(later.Read().number, 1);
        later.Mutable().number = 2;  // the only owner writes in place
        EXPECT_EQ(g_liveValues, 1);
        {
            CountedBlock writer(later);
            writer.Mutable().number = 3;  // detaches: a block of its own
            EXPECT_EQ(g_liveValues, 2);
            EXPECT_EQ(later.Read().number, 2);
        }
        EXPECT_EQ(g_liveValues, 1);  // the detached block went with its only owner
        CountedBlock moved(std::move(later));
        EXPECT_EQ(g_liveValues, 1);
    }
    EXPECT_EQ(g_liveValues, 0);
}

TEST(SharingTest, LoopCopiesShareUntilTheFirstChange) {
    const auto loop = MakeLoop(RoundedTop(0.4));
    const LoopAnswers before(*loop);

    auto clone = loop->Clone();
    EXPECT_TRUE(SharesStorage(*loop, *clone));

    // The first change of the copy detaches it; the source answers as before.
    EXPECT_TRUE(clone->AppendCurve(Line(0, 50, -10, 60)));
    EXPECT_FALSE(SharesStorage(*loop, *clone));
    EXPECT_EQ(clone->GetCurveCount(), before.curveCount + 1);
    ExpectSameAnswers(LoopAnswers(*loop), before);

    // Changing the source leaves a copy made before alone, too.
    const auto second = loop->Clone();
    const LoopAnswers secondBefore(*second);
    EXPECT_TRUE(loop->AppendCurve(Line(0, 50, 0, 0)));
    EXPECT_FALSE(SharesStorage(*loop, *second));
    ExpectSameAnswers(LoopAnswers(*second), secondBefore);
}

// Curves come out one by one as objects of their own, shared with nothing: each call makes new
// ones, and they outlive the loop and every copy of it, whatever changes after.
TEST(SharingTest, CurvesHandedOutAreOwnedObjects) {
    auto loop = MakeLoop(RoundedTop(0.4));
    const auto copy = loop->Clone();
    const int count = loop->GetCurveCount();

    auto first = loop->GetCurve(0);
    const auto again = loop->GetCurve(0);
    ASSERT_TRUE(first);
    EXPECT_NE(first.Get(), again.Get());
    brel::CurveList curves;
    ASSERT_TRUE(copy->GetCurves(curves));
    ASSERT_EQ(static_cast<int>(curves.size()), count);
    const brel::Vector2d firstEnd = first->GetEndPoint();
    const brel::Vector2d lastStart = curves.back()->GetStartPoint();

    EXPECT_TRUE(loop->AppendCurve(Line(0, 50, -10, 60)));
    loop.Reset();
    EXPECT_EQ(first->GetEndPoint(), firstEnd);
    EXPECT_EQ(curves.back()->GetStartPoint(), lastStart);
    EXPECT_EQ(copy->GetCurveCount(), count);
    // Ownership is the caller's: the copies go with their owners, the loop copy keeps its own.
    first.Reset();
    curves.clear();
    EXPECT_EQ(copy->GetCurve(0)->GetEndPoint(), firstEnd);
}

TEST(SharingTest, PolygonLoopsShareWithTheLoopsAddedAndHandedOut) {
    const auto loop = MakeLoop(LShape());
    auto polygon = brel::CreationSeam::CreateStandardPolygon();
    ASSERT_TRUE(polygon->AddLoop(loop.Get()));
    ASSERT_TRUE(polygon->AddLoop(loop.Get()));

    const auto first = polygon->GetLoop(0);
    EXPECT_TRUE(SharesStorage(*first, *loop));
    EXPECT_TRUE(SharesStorage(*polygon->GetLoop(1), *loop));

    // Changing a loop handed out, or the loop added, changes neither the polygon nor the other.
    const LoopAnswers before(*loop);
    EXPECT_TRUE(first->AppendCurve(Line(0, 0, 5, 5)));
    EXPECT_TRUE(loop->AppendCurve(Line(0, 0, 7, 7)));
    ExpectSameAnswers(LoopAnswers(*polygon->GetLoop(0)), before);
    ExpectSameAnswers(LoopAnswers(*polygon->GetLoop(1)), before);
}

TEST(SharingTest, PolygonCopiesShareUntilTheFirstChange) {
    auto polygon = MakePolygon({Rectangle(0, 0, 100, 100), Reversed(Rectangle(20, 20, 10, 10))});
    // Two collinear halves of a side, which Regularize merges.
    polygon->AddLoop(MakeLoop({{200, 0}, {250, 0}, {300, 0}, {300, 50}, {200, 50}}).Get());
    brel::Vector2d centroid;
    ASSERT_TRUE(polygon->CalculateCentroid(centroid));

    auto copy = polygon->Clone();
    EXPECT_TRUE(SharesStorage(*polygon, *copy));
    EXPECT_TRUE(SharesStorage(*polygon->GetLoop(2), *copy->GetLoop(2)));

    ASSERT_TRUE(copy->Regularize(0.001, 1e-6));
    EXPECT_FALSE(SharesStorage(*polygon, *copy));
    EXPECT_EQ(copy->GetLoop(2)->GetCurveCount(), 4);
    // Only the loop that changed has storage of its own.
    EXPECT_TRUE(SharesStorage(*polygon->GetLoop(0), *copy->GetLoop(0)));
    EXPECT_FALSE(SharesStorage(*polygon->GetLoop(2), *copy->GetLoop(2)));

    EXPECT_EQ(polygon->GetLoop(2)->GetCurveCount(), 5);
    brel::Vector2d after;
    ASSERT_TRUE(polygon->CalculateCentroid(after));
    EXPECT_EQ(after, centroid);

    auto another = polygon->Clone();
    ASSERT_TRUE(another->AddLoop(MakeLoop(Rectangle(500, 0, 1, 1)).Get()));
    EXPECT_FALSE(SharesStorage(*polygon, *another));
    EXPECT_EQ(polygon->GetLoopCount(), 3);
    EXPECT_EQ(another->GetLoopCount(), 4);
}

// A polygon regularised for some tolerances answers the same tolerances again without touching
// its storage (a copy keeps sharing it), and does the work again for any other tolerances, for
// another LENGTH_EPS (which decides which loops are closed), and after any change.
TEST(SharingTest, RegularizeAgainWithTheSameTolerancesLeavesTheStorageAlone) {
    ScopedConstants constants;
    auto polygon = MakePolygon({{{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}});
    ASSERT_TRUE(polygon->Regularize(0.001, 1e-6));

    const auto copy = polygon->Clone();
    EXPECT_FALSE(polygon->Regularize(0.001, 1e-6));
    EXPECT_TRUE(SharesStorage(*polygon, *copy));

    // Other tolerances: the work is done again (and finds nothing, here), detaching the copy.
    EXPECT_FALSE(polygon->Regularize(0.002, 1e-6));
    EXPECT_FALSE(SharesStorage(*polygon, *copy));

    // A different LENGTH_EPS decides whether a chain whose ends are 0.5 apart is closed, and so
    // whether its closing joint counts: here, whether the two parts of its bottom side merge.
    auto chain = MakePolygon({});
    chain->AddLoop(MakeChain({{{50, 0}, {100, 0}},
                              {{100, 0}, {100, 100}},
                              {{100, 100}, {0, 100}},
                              {{0, 100}, {0, 0}},
                              {{0, 0}, {49.5, 0}}})
                       .Get());
    brel::Constants::LENGTH_EPS = 0.1;
    EXPECT_FALSE(chain->Regularize(1.0, 1e-6));
    brel::Constants::LENGTH_EPS = 1.0;
    EXPECT_TRUE(chain->Regularize(1.0, 1e-6));
    EXPECT_EQ(chain->GetLoop(0)->GetCurveCount(), 4);

    // A NaN tolerance is remembered as exactly what was given, too.
    const double nan = std::nan("");
    EXPECT_FALSE(polygon->Regularize(nan, nan));
    const auto nanCopy = polygon->Clone();
    EXPECT_FALSE(polygon->Regularize(nan, nan));
    EXPECT_TRUE(SharesStorage(*polygon, *nanCopy));

    // Adding a loop clears the mark: the new loop is tidied.
    ASSERT_FALSE(polygon->Regularize(0.001, 1e-6));
    ASSERT_TRUE(polygon->AddLoop(MakeLoop({{200, 0}, {250, 0}, {300, 0}, {300, 50}}).Get()));
    EXPECT_TRUE(polygon->Regularize(0.001, 1e-6));
    EXPECT_EQ(polygon->GetLoop(1)->GetCurveCount(), 3);
}

}  // namespace
