// Contract tests on doubles of the platform: which platform calls each operation makes, what it
// releases and when, which warnings it sends, and that exceptions pass through with nothing
// leaked. Answers on real geometry are in StandInTest.cpp.

#include <climits>
#include <functional>
#include <stdexcept>

#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelMathInterface/Constants.h"
#include "TestSupport.h"

namespace tamo::test {
namespace {

using ::testing::_;
using ::testing::ByMove;
using ::testing::DoAll;
using ::testing::Expectation;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::IsEmpty;
using ::testing::Return;
using ::testing::ReturnRef;
using ::testing::Throw;

// The platform doubles throw this one exception. The warning sink and the visitor throw
// std::logic_error instead, which is no std::runtime_error, so an EXPECT_THROW shows which of them
// the exception came from.
const std::runtime_error kPlatformError("platform failure");

// Makes `polygon` report `loopCount` loops, any number of times.
void GivenLoopCount(StrictPolygon& polygon, int loopCount) {
    // WillRepeatedly without Times accepts zero calls or many, which multi-loop operations need:
    // GetAllCurves over 3 loops asks the count 4 times, once for its own bound and once in
    // FetchLoop for each loop. Tests that pin the number of calls use WillOnce instead.
    EXPECT_CALL(polygon, GetLoopCount()).WillRepeatedly(Return(loopCount));
}

// Hands out `loop` once as the copy of loop `index`.
void GivenLoop(StrictPolygon& polygon, int index, MockPolyCurve* loop) {
    // ByMove gives its value away, so the action can run only once; a second fetch of the same
    // loop fails the test. From the moment of this call the library's owner is responsible for the
    // loop.
    EXPECT_CALL(polygon, GetLoop(index)).WillOnce(Return(ByMove(Owned(loop))));
}

// A loop copy whose GetCurves appends `curves` (owned copies handed over to the list). The loop
// is expected to be released once, unless the test passes `loop` and sets that itself.
StrictLoop* NewLoopWithCurves(const std::vector<MockCurve2d*>& curves,
                              StrictLoop* loop = NewLoopCopy()) {
    // The lambda holds its own copy of the pointers because it runs long after this helper has
    // returned. It appends and never clears, as GetAllCurves passes one list to loop after loop
    // and relies on the earlier entries staying.
    EXPECT_CALL(*loop, GetCurves(_)).WillOnce(Invoke([curves](CurveList& list) {
        for (MockCurve2d* curve : curves) {
            list.push_back(Owned(curve));
        }
        // The answer has no influence: the operations that call GetCurves look only at the list.
        return true;
    }));
    return loop;
}

// The copies belong to nobody until Owned wraps them, so each must be handed out by some
// expectation that really is met.
std::vector<MockCurve2d*> NewCurveCopies(int count) {
    std::vector<MockCurve2d*> curves;
    for (int i = 0; i < count; ++i) {
        curves.push_back(NewCurveCopy());
    }
    return curves;
}

// Comparing addresses proves that the very copies the loop delivered reach the caller, in order,
// and not merely equal ones. The list keeps its ownership.
std::vector<const ICurve2d*> Pointers(const CurveList& list) {
    std::vector<const ICurve2d*> pointers;
    for (const OwnerPtr<ICurve2d>& entry : list) {
        pointers.push_back(entry.Get());
    }
    return pointers;
}

// Converts to the interface pointer type so that both sides of an EXPECT_EQ have the same type.
std::vector<const ICurve2d*> Pointers(const std::vector<MockCurve2d*>& curves) {
    return std::vector<const ICurve2d*>(curves.begin(), curves.end());
}

// ---------------------------------------------------------------------------------------------
// Validated loop access, seen through the per-loop queries that only fetch a loop and ask it
// one question: the same rules hold for each of them.

struct LoopQuery {
    // Also the suffix of the generated test name, so it must be unique in the table and hold only
    // characters allowed in a test name.
    const char* name;
    // Expects the one question of the loop and sets the platform's answer.
    std::function<void(StrictLoop&)> expectQuestion;
    // Expects the one question of the loop and makes it throw.
    std::function<void(StrictLoop&)> expectThrowingQuestion;
    // Calls the operation; true when its result is the platform's answer.
    std::function<bool(const IPolygon*, int)> givesAnswer;
    // Calls the operation; true when its result is the neutral one.
    std::function<bool(const IPolygon*, int)> givesNeutral;
};

// Extents of 3 by 6, so that it cannot be taken for the empty default box, which is the neutral
// result.
const Box3d kLoopBox(brel::Vector3d(1, 2, 0), brel::Vector3d(4, 8, 0));

// Each row's platform answer differs from its neutral result (7 against 0, true against false), so
// a query that wrongly fell back to the neutral value would be noticed. A further query that only
// fetches a loop and asks it one question needs just a row here to go through all the
// LoopQueryTest cases.
const LoopQuery kLoopQueries[] = {
    {"GetLoopCurveCount",
     [](StrictLoop& loop) { EXPECT_CALL(loop, GetCurveCount()).WillOnce(Return(7)); },
     [](StrictLoop& loop) { EXPECT_CALL(loop, GetCurveCount()).WillOnce(Throw(kPlatformError)); },
     [](const IPolygon* p, int i) { return TamoPolygonUtil().GetLoopCurveCount(p, i) == 7; },
     [](const IPolygon* p, int i) { return TamoPolygonUtil().GetLoopCurveCount(p, i) == 0; }},
    {"GetLoopBox", [](StrictLoop& loop) { EXPECT_CALL(loop, GetBox()).WillOnce(Return(kLoopBox)); },
     [](StrictLoop& loop) { EXPECT_CALL(loop, GetBox()).WillOnce(Throw(kPlatformError)); },
     [](const IPolygon* p, int i) { return TamoPolygonUtil().GetLoopBox(p, i) == kLoopBox; },
     [](const IPolygon* p, int i) { return TamoPolygonUtil().GetLoopBox(p, i) == Box3d(); }},
    {"IsLoopAnticlockwise",
     [](StrictLoop& loop) { EXPECT_CALL(loop, IsAnticlockwise()).WillOnce(Return(true)); },
     [](StrictLoop& loop) { EXPECT_CALL(loop, IsAnticlockwise()).WillOnce(Throw(kPlatformError)); },
     [](const IPolygon* p, int i) { return TamoPolygonUtil().IsLoopAnticlockwise(p, i); },
     [](const IPolygon* p, int i) { return !TamoPolygonUtil().IsLoopAnticlockwise(p, i); }},
    // The tolerance is not used: an absurd one gives the platform's answer all the same.
    {"IsLoopRectangle",
     [](StrictLoop& loop) { EXPECT_CALL(loop, IsRectangle()).WillOnce(Return(true)); },
     [](StrictLoop& loop) { EXPECT_CALL(loop, IsRectangle()).WillOnce(Throw(kPlatformError)); },
     [](const IPolygon* p, int i) { return TamoPolygonUtil().IsLoopRectangle(p, i, -1e300); },
     [](const IPolygon* p, int i) { return !TamoPolygonUtil().IsLoopRectangle(p, i, 0.5); }},
};

// GoogleTest finds this by argument-dependent lookup and prints the query's name in failure
// messages; without it the struct would appear as raw bytes.
void PrintTo(const LoopQuery& query, std::ostream* os) {
    *os << query.name;
}

class LoopQueryTest : public ::testing::TestWithParam<LoopQuery> {
protected:
    brel::testing::WarningCapture m_warnings;
};

// The generator turns each row into a readable test name, for example
// EachQuery/LoopQueryTest.NullPolygonGivesNeutralResult/GetLoopBox.
INSTANTIATE_TEST_SUITE_P(EachQuery, LoopQueryTest, ::testing::ValuesIn(kLoopQueries),
                         [](const auto& info) { return std::string(info.param.name); });

// Index 0 would be acceptable for a real polygon, so the null pointer alone decides the result.
TEST_P(LoopQueryTest, NullPolygonGivesNeutralResult) {
    EXPECT_TRUE(GetParam().givesNeutral(nullptr, 0));
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

// Depends on the order of checks in FetchLoop: the sign of the index is tested before GetLoopCount
// is called. Swapping the two would break this test although the result stayed the same.
TEST_P(LoopQueryTest, NegativeIndexAsksThePolygonNothing) {
    CallerPolygon polygon;  // strict: any call fails the test
    EXPECT_TRUE(GetParam().givesNeutral(&polygon, -1));
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_P(LoopQueryTest, IndexAtLoopCountFetchesNoLoop) {
    CallerPolygon polygon;
    // Index 2 with 2 loops is the first one outside the range. WillOnce also pins the cost to a
    // single GetLoopCount, and as no GetLoop is expected, any fetch fails.
    EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(2));
    EXPECT_TRUE(GetParam().givesNeutral(&polygon, 2));
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_P(LoopQueryTest, LoopThePlatformDoesNotSupplyGivesNeutralResult) {
    CallerPolygon polygon;
    EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(2));
    // The index passes the range check (1 < 2), so the empty owner comes from the platform itself.
    // FetchLoop hands it on unchanged and the query's own test for an empty owner has to catch it.
    EXPECT_CALL(polygon, GetLoop(1)).WillOnce(Return(ByMove(OwnerPtr<IPolyCurve>())));
    EXPECT_TRUE(GetParam().givesNeutral(&polygon, 1));
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_P(LoopQueryTest, LastLoopGivesThePlatformsAnswerAndIsReleasedOnce) {
    CallerPolygon polygon;
    // NewLoop rather than NewLoopCopy, because the release is expected below, as the last step of
    // the sequence.
    StrictLoop* loop = NewLoop();
    {
        // The order matters as much as the calls: the copy must still be alive when the question
        // is put, and must be gone before the operation returns.
        InSequence order;
        EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(3));
        EXPECT_CALL(polygon, GetLoop(2)).WillOnce(Return(ByMove(Owned(loop))));
        GetParam().expectQuestion(*loop);
        EXPECT_CALL(*loop, Die());
    }
    EXPECT_TRUE(GetParam().givesAnswer(&polygon, 2));
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_P(LoopQueryTest, ExceptionFromTheLoopPassesAfterTheCopyIsReleased) {
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    // This copy already expects one release. Since the question throws, only the unwinding of the
    // local owner in the query can meet that expectation.
    StrictLoop* loop = NewLoopCopy();
    GivenLoop(polygon, 0, loop);
    GetParam().expectThrowingQuestion(*loop);
    EXPECT_THROW(GetParam().givesAnswer(&polygon, 0), std::runtime_error);
}

TEST_P(LoopQueryTest, ExceptionFromThePolygonPassesThrough) {
    CallerPolygon polygon;
    EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(1));
    // Here the exception leaves FetchLoop before any copy exists, so there is nothing to release.
    EXPECT_CALL(polygon, GetLoop(0)).WillOnce(Throw(kPlatformError));
    EXPECT_THROW(GetParam().givesAnswer(&polygon, 0), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// IsRectangle: only a polygon of exactly one loop can be a rectangle.

TEST(IsRectangleTest, NullPolygonIsNoRectangle) {
    EXPECT_FALSE(TamoPolygonUtil().IsRectangle(nullptr, 0.0));
}

TEST(IsRectangleTest, PolygonWithOtherThanOneLoopIsNoRectangleAndFetchesNothing) {
    // The count is compared with exactly 1, so an odd count of -1 is refused just like 0 or 2.
    for (int loopCount : {0, 2, -1}) {
        CallerPolygon polygon;
        // One call only: IsRectangle returns on its own count check and never reaches FetchLoop,
        // which would ask a second time.
        EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(loopCount));
        EXPECT_FALSE(TamoPolygonUtil().IsRectangle(&polygon, 1.0)) << loopCount << " loops";
    }
}

TEST(IsRectangleTest, SingleLoopGivesThePlatformsAnswerWhateverTheTolerance) {
    // A negative, a zero and a huge tolerance must all leave the answer at true. Each round needs
    // a new polygon and loop, since the loop copy is released within the call.
    for (double tolerance : {-1.0, 0.0, 1e9}) {
        CallerPolygon polygon;
        StrictLoop* loop = NewLoop();
        {
            InSequence order;
            // Once by IsRectangle itself, once more by the validated loop access.
            EXPECT_CALL(polygon, GetLoopCount()).Times(2).WillRepeatedly(Return(1));
            EXPECT_CALL(polygon, GetLoop(0)).WillOnce(Return(ByMove(Owned(loop))));
            EXPECT_CALL(*loop, IsRectangle()).WillOnce(Return(true));
            EXPECT_CALL(*loop, Die());
        }
        EXPECT_TRUE(TamoPolygonUtil().IsRectangle(&polygon, tolerance)) << tolerance;
    }
}

TEST(IsRectangleTest, MissingLoopIsNoRectangle) {
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    // The count of 1 passes both range checks, so it is the test for an empty owner that gives
    // false here.
    EXPECT_CALL(polygon, GetLoop(0)).WillOnce(Return(ByMove(OwnerPtr<IPolyCurve>())));
    EXPECT_FALSE(TamoPolygonUtil().IsRectangle(&polygon, 0.0));
}

// ---------------------------------------------------------------------------------------------
// GetCentroid: the loop alone, as the only loop of a temporary polygon.

class GetCentroidTest : public ::testing::Test {
protected:
    // Every IPolygon::Create of the test hands out the next prepared temporary polygon.
    StrictPolygon* ExpectTemporaryPolygon() {
        // Stays a bare pointer until the factory below wraps it for the library. No release is
        // expected yet; each test adds its own Die expectation, so that it can order it against
        // the loop's.
        auto* polygon = new StrictPolygon;
        m_temporaries.push_back(polygon);
        return polygon;
    }

    std::vector<StrictPolygon*> m_temporaries;
    // Both the index of the next polygon to hand out and the number of creations so far, which
    // tests compare with what they expect.
    int m_created = 0;
    // Declared after the two members its lambda reads, so it is built after them and destroyed
    // before them; the hook never sees them dead.
    brel::ScopedPolygonFactory m_factory{[this]() {
        // An unplanned creation is reported as a test failure and answered with an empty owner,
        // which GetCentroid turns into false, instead of reading past the end of the vector.
        if (m_created >= static_cast<int>(m_temporaries.size())) {
            ADD_FAILURE() << "unexpected IPolygon::Create";
            return OwnerPtr<IPolygon>();
        }
        return OwnerPtr<IPolygon>(m_temporaries[m_created++]);
    }};
    brel::testing::WarningCapture m_warnings;
};

// GetCentroid fetches the loop before it creates the temporary polygon, so both an index at the
// count and a null polygon end the call with no creation and the vector still at (7, 9).
TEST_F(GetCentroidTest, MissingLoopLeavesTheCentroidAndCreatesNoPolygon) {
    CallerPolygon polygon;
    EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(2));
    Vector2d centroid(7, 9);
    EXPECT_FALSE(TamoPolygonUtil().GetCentroid(&polygon, 2, centroid));
    EXPECT_EQ(centroid, Vector2d(7, 9));
    EXPECT_FALSE(TamoPolygonUtil().GetCentroid(nullptr, 0, centroid));
    EXPECT_EQ(centroid, Vector2d(7, 9));
    EXPECT_EQ(m_created, 0);
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_F(GetCentroidTest, AsksATemporaryPolygonOfTheLoopCopyAndReleasesItFirst) {
    CallerPolygon polygon;
    StrictLoop* loop = NewLoop();
    StrictPolygon* temporary = ExpectTemporaryPolygon();
    Vector2d centroid(7, 9);
    {
        InSequence order;
        EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(3));
        EXPECT_CALL(polygon, GetLoop(1)).WillOnce(Return(ByMove(Owned(loop))));
        // Matches on the address, so the temporary polygon must get the very copy that was
        // fetched. CalculateCentroid is still expected after the false.
        EXPECT_CALL(*temporary, AddLoop(loop)).WillOnce(Return(false));  // answer not looked at
        // The caller's vector itself is handed to the platform.
        EXPECT_CALL(*temporary, CalculateCentroid(::testing::Ref(centroid)))
            .WillOnce(DoAll(::testing::SetArgReferee<0>(Vector2d(3, 4)), Return(true)));
        // The temporary polygon holds a pointer to the loop copy, so it has to die first. The
        // library gets this order from declaring the loop owner before the polygon owner.
        EXPECT_CALL(*temporary, Die());
        EXPECT_CALL(*loop, Die());
    }
    EXPECT_TRUE(TamoPolygonUtil().GetCentroid(&polygon, 1, centroid));
    EXPECT_EQ(centroid, Vector2d(3, 4));
    EXPECT_EQ(m_created, 1);
}

// The caller's vector goes straight to the platform with no local buffer between, so after a false
// from CalculateCentroid it may already be overwritten, here from (7, 9) to (-1, -1).
TEST_F(GetCentroidTest, PlatformFailureLeavesWhatThePlatformWrote) {
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    StrictLoop* loop = NewLoopCopy();
    GivenLoop(polygon, 0, loop);
    StrictPolygon* temporary = ExpectTemporaryPolygon();
    EXPECT_CALL(*temporary, AddLoop(loop)).WillOnce(Return(true));
    EXPECT_CALL(*temporary, CalculateCentroid(_))
        .WillOnce(DoAll(::testing::SetArgReferee<0>(Vector2d(-1, -1)), Return(false)));
    EXPECT_CALL(*temporary, Die());
    Vector2d centroid(7, 9);
    EXPECT_FALSE(TamoPolygonUtil().GetCentroid(&polygon, 0, centroid));
    EXPECT_EQ(centroid, Vector2d(-1, -1));
}

TEST_F(GetCentroidTest, ExceptionsPassAfterTheTemporaryAndTheLoopAreReleased) {
    // Each round prepares its own temporary polygon; m_created runs on from 0 to 2, so the second
    // round is given the second one.
    for (const char* failing : {"AddLoop", "CalculateCentroid"}) {
        SCOPED_TRACE(failing);
        CallerPolygon polygon;
        GivenLoopCount(polygon, 1);
        StrictLoop* loop = NewLoop();
        GivenLoop(polygon, 0, loop);
        StrictPolygon* temporary = ExpectTemporaryPolygon();
        // After ties together just the two releases, because the calls before them differ from
        // round to round.
        Expectation released = EXPECT_CALL(*temporary, Die());
        EXPECT_CALL(*loop, Die()).After(released);
        if (std::string(failing) == "AddLoop") {
            EXPECT_CALL(*temporary, AddLoop(loop)).WillOnce(Throw(kPlatformError));
        } else {
            EXPECT_CALL(*temporary, AddLoop(loop)).WillOnce(Return(true));
            EXPECT_CALL(*temporary, CalculateCentroid(_)).WillOnce(Throw(kPlatformError));
        }
        Vector2d centroid(7, 9);
        EXPECT_THROW(TamoPolygonUtil().GetCentroid(&polygon, 0, centroid), std::runtime_error);
        // Neither failing call wrote anything before it threw, and the library does not touch the
        // vector on its own.
        EXPECT_EQ(centroid, Vector2d(7, 9));
    }
}

TEST_F(GetCentroidTest, FailedCreationGivesFalseInsteadOfACrash) {
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    GivenLoop(polygon, 0, NewLoopCopy());
    Vector2d centroid(7, 9);
    // The creation gives an empty owner.
    brel::ScopedPolygonFactory emptyCreation([] { return OwnerPtr<IPolygon>(); });
    EXPECT_FALSE(TamoPolygonUtil().GetCentroid(&polygon, 0, centroid));
    EXPECT_EQ(centroid, Vector2d(7, 9));
}

// ---------------------------------------------------------------------------------------------
// GetLoopCurves

TEST(GetLoopCurvesTest, NullPolygonWarnsOnce) {
    brel::testing::WarningCapture warnings;
    EXPECT_THAT(TamoPolygonUtil().GetLoopCurves(nullptr, 0), IsEmpty());
    ASSERT_EQ(warnings.Warnings().size(), 1u);
    // Function name, message and date have to match the literals in GetLoopCurves, so a change to
    // any of them there needs the same change here.
    ExpectWarning(warnings.Warnings()[0], "tamo::TamoPolygonUtil::GetLoopCurves", L"pIPolygon为空",
                  L"2020/01/06");
}

TEST(GetLoopCurvesTest, MissingLoopWarnsOnce) {
    for (int index : {-1, 2}) {
        SCOPED_TRACE(index);
        brel::testing::WarningCapture warnings;
        CallerPolygon polygon;
        // Only index 2 gets as far as the loop count. For -1 FetchLoop returns earlier, and an
        // expected call would remain unmet.
        if (index >= 0) {
            EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(2));
        }
        EXPECT_THAT(TamoPolygonUtil().GetLoopCurves(&polygon, index), IsEmpty());
        ASSERT_EQ(warnings.Warnings().size(), 1u);
        ExpectWarning(warnings.Warnings()[0], "tamo::TamoPolygonUtil::GetLoopCurves", L"pLoop为空",
                      L"2020/01/06");
    }
}

TEST(GetLoopCurvesTest, GivesTheLoopsCopiesInOrderAndReleasesTheLoopBeforeReturning) {
    brel::testing::WarningCapture warnings;
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    const std::vector<MockCurve2d*> curves = NewCurveCopies(3);
    // The loop is passed in explicitly because this test sets its own release expectation, which
    // raises the flag below.
    StrictLoop* loop = NewLoopWithCurves(curves, NewLoop());
    GivenLoop(polygon, 0, loop);
    bool loopReleased = false;
    EXPECT_CALL(*loop, Die()).WillOnce([&] { loopReleased = true; });

    CurveList list = TamoPolygonUtil().GetLoopCurves(&polygon, 0);
    // Checked while the list is still alive: the loop copy is gone by now, so the curves in the
    // list must not depend on it.
    EXPECT_TRUE(loopReleased);
    EXPECT_EQ(Pointers(list), Pointers(curves));
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
    // The caller owns the copies now; releasing the list releases each one once.
}

TEST(GetLoopCurvesTest, LoopWithoutCurvesGivesAnEmptyListSilently) {
    brel::testing::WarningCapture warnings;
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    // GetCurves is called and appends nothing. The warning is tied to a missing loop, not to an
    // empty list, so this case stays silent.
    GivenLoop(polygon, 0, NewLoopWithCurves({}));
    EXPECT_THAT(TamoPolygonUtil().GetLoopCurves(&polygon, 0), IsEmpty());
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

TEST(GetLoopCurvesTest, ExceptionFromGetCurvesReleasesTheCopiesCollected) {
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    StrictLoop* loop = NewLoopCopy();
    MockCurve2d* collected = NewCurveCopy();
    // The return type has to be spelled out, as a body that only throws would be deduced as void
    // and not fit GetCurves. The curve pushed before the throw is owned by the library's local
    // list, whose unwinding must release it.
    EXPECT_CALL(*loop, GetCurves(_)).WillOnce(Invoke([collected](CurveList& list) -> bool {
        list.push_back(Owned(collected));
        throw kPlatformError;
    }));
    GivenLoop(polygon, 0, loop);
    EXPECT_THROW(TamoPolygonUtil().GetLoopCurves(&polygon, 0), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// GetAllCurves and GetCurveCount

TEST(GetAllCurvesTest, NullPolygonOrNoLoopsGiveAnEmptyListSilently) {
    brel::testing::WarningCapture warnings;
    EXPECT_THAT(TamoPolygonUtil().GetAllCurves(nullptr), IsEmpty());
    CallerPolygon polygon;
    EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(0));
    EXPECT_THAT(TamoPolygonUtil().GetAllCurves(&polygon), IsEmpty());
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

// Loop 1 is missing, so the result has 4 + 3 = 7 entries: positions 0 to 3 from loop 0 and 4 to 6
// from loop 2, with no gap or null between them.
TEST(GetAllCurvesTest, CollectsLoopAfterLoopAndSkipsAMissingLoopWithOneWarning) {
    brel::testing::WarningCapture warnings;
    CallerPolygon polygon;
    GivenLoopCount(polygon, 3);
    const std::vector<MockCurve2d*> first = NewCurveCopies(4);
    const std::vector<MockCurve2d*> third = NewCurveCopies(3);
    StrictLoop* const loop0 = NewLoopWithCurves(first);
    StrictLoop* const loop2 = NewLoopWithCurves(third);
    {
        // Expectations set inside GivenLoop join this sequence as well, because they are created
        // while it is in scope. The GetCurves expectations were made earlier and are not ordered.
        InSequence order;
        GivenLoop(polygon, 0, loop0);
        EXPECT_CALL(polygon, GetLoop(1)).WillOnce(Return(ByMove(OwnerPtr<IPolyCurve>())));
        GivenLoop(polygon, 2, loop2);
    }
    const CurveList list = TamoPolygonUtil().GetAllCurves(&polygon);

    std::vector<const ICurve2d*> expected = Pointers(first);
    for (const ICurve2d* curve : Pointers(third)) {
        expected.push_back(curve);
    }
    EXPECT_EQ(Pointers(list), expected);
    ASSERT_EQ(warnings.Warnings().size(), 1u);
    ExpectWarning(warnings.Warnings()[0], "tamo::TamoPolygonUtil::GetAllCurves", L"pLoop为空",
                  L"2020/01/06");
}

// By the time the second fetch throws, the list already holds the two curves of loop 0, and these
// must go during unwinding.
TEST(GetAllCurvesTest, ExceptionFromALaterLoopReleasesEverythingCollected) {
    CallerPolygon polygon;
    GivenLoopCount(polygon, 2);
    GivenLoop(polygon, 0, NewLoopWithCurves(NewCurveCopies(2)));
    EXPECT_CALL(polygon, GetLoop(1)).WillOnce(Throw(kPlatformError));
    EXPECT_THROW(TamoPolygonUtil().GetAllCurves(&polygon), std::runtime_error);
}

TEST(GetAllCurvesTest, ExceptionFromTheWarningServiceReleasesEverythingCollected) {
    // The missing loop 1 triggers the warning, and the throw comes from inside ReportWarning, when
    // two curves have already been collected. A warning is therefore one more point at which an
    // operation can be left early.
    brel::ScopedDebugSink throwingSink(
        [](const brel::DebugWarning&) { throw std::logic_error("sink failure"); });
    CallerPolygon polygon;
    GivenLoopCount(polygon, 2);
    GivenLoop(polygon, 0, NewLoopWithCurves(NewCurveCopies(2)));
    EXPECT_CALL(polygon, GetLoop(1)).WillOnce(Return(ByMove(OwnerPtr<IPolyCurve>())));
    EXPECT_THROW(TamoPolygonUtil().GetAllCurves(&polygon), std::logic_error);
}

TEST(GetCurveCountTest, SumsTheLoopsAndCountsAMissingLoopAsZero) {
    brel::testing::WarningCapture warnings;
    EXPECT_EQ(TamoPolygonUtil().GetCurveCount(nullptr), 0);

    CallerPolygon polygon;
    GivenLoopCount(polygon, 4);
    // 4 + 0 + 3, plus 0 for the missing loop 3, gives 7. The loops are only asked for their
    // counts; a GetCurves call on these strict doubles would fail the test.
    const int counts[] = {4, 0, 3};
    for (int i = 0; i < 3; ++i) {
        StrictLoop* loop = NewLoopCopy();
        EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(counts[i]));
        GivenLoop(polygon, i, loop);
    }
    EXPECT_CALL(polygon, GetLoop(3)).WillOnce(Return(ByMove(OwnerPtr<IPolyCurve>())));
    EXPECT_EQ(TamoPolygonUtil().GetCurveCount(&polygon), 7);
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

// The loops' counts are summed wide and the total clamped to INT_MAX, so that loops whose counts
// together pass the int range never come out as a wrapped, negative count.
TEST(GetCurveCountTest, TotalBeyondIntMaxIsClampedToIntMax) {
    struct Row {
        const char* name;
        std::vector<int> counts;
    };
    // With a 32-bit int the true sums are 4294967294 and 2147483648. The second is the smallest
    // total that needs the clamp, so it checks the boundary; the first lies well beyond it.
    for (const Row& row : {Row{"two loops of INT_MAX curves", {INT_MAX, INT_MAX}},
                           Row{"INT_MAX and one more", {INT_MAX, 1}}}) {
        SCOPED_TRACE(row.name);
        CallerPolygon polygon;
        GivenLoopCount(polygon, static_cast<int>(row.counts.size()));
        for (std::size_t i = 0; i < row.counts.size(); ++i) {
            StrictLoop* loop = NewLoopCopy();
            EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(row.counts[i]));
            GivenLoop(polygon, static_cast<int>(i), loop);
        }
        EXPECT_EQ(TamoPolygonUtil().GetCurveCount(&polygon), INT_MAX);
    }
}

// ---------------------------------------------------------------------------------------------
// GetCurvesCount4LoopInPolygon: regularises the caller's polygon, then counts what the loop
// delivers.

class GetCurvesCount4LoopTest : public ::testing::Test {
protected:
    // The tolerances are process-wide variables that any test may change, so their old values are
    // kept here and put back in TearDown.
    void SetUp() override {
        m_savedLength = brel::Constants::MIN_MODEL_SIZE;
        m_savedAngle = brel::Constants::ANGLE_EPS;
        // Values that no default has, so that the test sees they are read at the call.
        brel::Constants::MIN_MODEL_SIZE = 0.25;
        brel::Constants::ANGLE_EPS = 0.125;
        // Exactly one release is allowed. The fixture's own owner uses it up at the end, so a
        // release by the library would leave a dangling owner and show up as one call too many.
        EXPECT_CALL(m_polygon, Die());  // by the test's owner, never by the library
    }
    // Runs even after a failed assertion in the test body, so the odd tolerances do not leak into
    // later tests of the same process.
    void TearDown() override {
        brel::Constants::MIN_MODEL_SIZE = m_savedLength;
        brel::Constants::ANGLE_EPS = m_savedAngle;
    }

    // The caller's owner: the polygon is the caller's and released by the test.
    OwnerPtr<IPolygon> m_owner{new StrictPolygon};
    // Initialised from m_owner and so declared after it. The reference is valid only while the
    // owner keeps its polygon, which is just what the operation promises.
    StrictPolygon& m_polygon = static_cast<StrictPolygon&>(*m_owner);
    brel::testing::WarningCapture m_warnings;
    double m_savedLength = 0.0;
    double m_savedAngle = 0.0;
};

TEST_F(GetCurvesCount4LoopTest, EmptyOwnerGivesMinusOne) {
    // The result is -1 rather than 0, so that a caller can tell a failure from a loop that has no
    // curves.
    OwnerPtr<IPolygon> empty;
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(empty, 0), -1);
}

TEST_F(GetCurvesCount4LoopTest, InvalidIndexGivesMinusOneWithoutRegularising) {
    // One call for two tries: index -1 fails on its sign before the count is asked, and only index
    // 2 needs it. Regularize is not expected, so touching the polygon for a bad index fails the
    // test.
    EXPECT_CALL(m_polygon, GetLoopCount()).WillOnce(Return(2));
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(m_owner, -1), -1);
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(m_owner, 2), -1);
    EXPECT_EQ(m_owner.Get(), &m_polygon);
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_F(GetCurvesCount4LoopTest, CountsTheCopiesDeliveredAfterRegularising) {
    // NewCurve leaves the release expectation to the test, which needs it at a set place in the
    // sequence below.
    const std::vector<MockCurve2d*> curves = {NewCurve(), NewCurve()};
    // No GetCurveCount is expected: the list is counted.
    StrictLoop* loop = NewLoopWithCurves(curves, NewLoop());
    {
        InSequence order;
        // Asked once, before regularising. A second query afterwards would break the sequence.
        EXPECT_CALL(m_polygon, GetLoopCount()).WillOnce(Return(1));
        // The figures set in SetUp, length tolerance first and angle tolerance second. The false
        // answer does not stop the count.
        EXPECT_CALL(m_polygon, Regularize(0.25, 0.125)).WillOnce(Return(false));
        EXPECT_CALL(m_polygon, GetLoop(0)).WillOnce(Return(ByMove(Owned(loop))));
        // The copies go in list order, then the loop copy.
        EXPECT_CALL(*static_cast<StrictCurve*>(curves[0]), Die());
        // This order comes from the explicit Reset loop in the library; without it the order would
        // be left to the list's own destruction.
        EXPECT_CALL(*static_cast<StrictCurve*>(curves[1]), Die());
        EXPECT_CALL(*loop, Die());
    }
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(m_owner, 0), 2);
    EXPECT_EQ(m_owner.Get(), &m_polygon);
}

TEST_F(GetCurvesCount4LoopTest, LoopGoneAfterRegularisingGivesMinusOneButTheChangeStays) {
    {
        InSequence order;
        // Index 1 is checked against this earlier count of 2 and passes. Regularising then takes
        // the loop away, and only the empty owner from GetLoop reveals it. The result is the same
        // -1 as for a bad index, so from that alone a caller cannot tell whether the polygon was
        // changed.
        EXPECT_CALL(m_polygon, GetLoopCount()).WillOnce(Return(2));
        EXPECT_CALL(m_polygon, Regularize(_, _)).WillOnce(Return(true));
        EXPECT_CALL(m_polygon, GetLoop(1)).WillOnce(Return(ByMove(OwnerPtr<IPolyCurve>())));
    }
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(m_owner, 1), -1);
}

TEST_F(GetCurvesCount4LoopTest, ExceptionFromRegularisePassesThrough) {
    EXPECT_CALL(m_polygon, GetLoopCount()).WillOnce(Return(1));
    EXPECT_CALL(m_polygon, Regularize(_, _)).WillOnce(Throw(kPlatformError));
    EXPECT_THROW(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(m_owner, 0), std::runtime_error);
    // The caller's owner must still hold the same polygon after the exception, in whatever state
    // the platform left it.
    EXPECT_EQ(m_owner.Get(), &m_polygon);
}

// ---------------------------------------------------------------------------------------------
// TraverseAllCurves

struct Visit {
    // Kept for comparing addresses only. The curve has been released by the time the test looks at
    // it, so it must never be dereferenced.
    const ICurve2d* curve;
    int loopIndex;
    int curveIndex;
    bool operator==(const Visit& other) const {
        return curve == other.curve && loopIndex == other.loopIndex &&
               curveIndex == other.curveIndex;
    }
};

void PrintTo(const Visit& visit, std::ostream* os) {
    *os << "(" << visit.curve << ", " << visit.loopIndex << ", " << visit.curveIndex << ")";
}

class TraverseAllCurvesTest : public ::testing::Test {
protected:
    // Loop `index` with curves handed out by GetCurve, each one released before the next is made.
    std::vector<MockCurve2d*> GivenLoopOfCurves(int index, int curveCount, int curvesAsked) {
        // curveCount is what the loop reports, curvesAsked how many curves the visit is expected
        // to fetch before it ends. Giving a smaller second number, such as 3 and 2, makes a fetch
        // of curve 2 a failure.
        StrictLoop* loop = NewLoop();
        GivenLoop(m_polygon, index, loop);
        EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(curveCount));
        std::vector<MockCurve2d*> curves;
        // Orders the calls as fetch 0, release 0, fetch 1, release 1 and so on, then the release
        // of the loop, so fetching the next curve before releasing the last one fails. Each call
        // of this helper starts a sequence of its own, so the order between loops is shown only by
        // the recorded visits.
        InSequence order;
        for (int i = 0; i < curvesAsked; ++i) {
            // All curves are created before the traversal starts, so no later curve can reuse the
            // address of a released one and the recorded pointers stay distinct.
            StrictCurve* curve = NewCurve();
            EXPECT_CALL(*loop, GetCurve(i)).WillOnce(Return(ByMove(Owned(curve))));
            EXPECT_CALL(*curve, Die());
            curves.push_back(curve);
        }
        EXPECT_CALL(*loop, Die());
        return curves;
    }

    CurveVisitor Recorder(std::function<bool(const Visit&)> answer) {
        return [this, answer](const ICurve2d* curve, int loopIndex, int curveIndex) {
            // Recorded before the answer is worked out, so a visit that returns false or throws is
            // in the list too. The records go to the fixture through this, so copies of the
            // visitor all share them.
            m_visits.push_back({curve, loopIndex, curveIndex});
            return answer(m_visits.back());
        };
    }

    CallerPolygon m_polygon;
    std::vector<Visit> m_visits;
    brel::testing::WarningCapture m_warnings;
};

TEST_F(TraverseAllCurvesTest, VisitsEveryCurveInOrder) {
    GivenLoopCount(m_polygon, 2);
    const auto a = GivenLoopOfCurves(0, 2, 2);
    const auto b = GivenLoopOfCurves(1, 3, 3);
    TamoPolygonUtil().TraverseAllCurves(&m_polygon, Recorder([](const Visit&) { return true; }));
    const std::vector<Visit> expected = {
        {a[0], 0, 0}, {a[1], 0, 1}, {b[0], 1, 0}, {b[1], 1, 1}, {b[2], 1, 2}};
    EXPECT_EQ(m_visits, expected);
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_F(TraverseAllCurvesTest, FalseEndsTheWholeVisit) {
    GivenLoopCount(m_polygon, 2);
    // The visitor says false at curve 1, so curve 2 of this loop is not fetched either.
    const auto a = GivenLoopOfCurves(0, 3, 2);  // loop 1 is never fetched
    TamoPolygonUtil().TraverseAllCurves(
        &m_polygon, Recorder([](const Visit& visit) { return visit.curveIndex != 1; }));
    const std::vector<Visit> expected = {{a[0], 0, 0}, {a[1], 0, 1}};
    EXPECT_EQ(m_visits, expected);
}

TEST_F(TraverseAllCurvesTest, MissingLoopIsSkippedWithOneWarningAndLoopIndexesKept) {
    GivenLoopCount(m_polygon, 3);
    const auto a = GivenLoopOfCurves(0, 1, 1);
    EXPECT_CALL(m_polygon, GetLoop(1)).WillOnce(Return(ByMove(OwnerPtr<IPolyCurve>())));
    const auto c = GivenLoopOfCurves(2, 2, 2);
    TamoPolygonUtil().TraverseAllCurves(&m_polygon, Recorder([](const Visit&) { return true; }));
    // The loop after the gap is still reported as 2, not moved up to 1, so visitors can use the
    // index to get back to the polygon's own loop.
    const std::vector<Visit> expected = {{a[0], 0, 0}, {c[0], 2, 0}, {c[1], 2, 1}};
    EXPECT_EQ(m_visits, expected);
    ASSERT_EQ(m_warnings.Warnings().size(), 1u);
    ExpectWarning(m_warnings.Warnings()[0], "tamo::TamoPolygonUtil::TraverseAllCurves",
                  L"pLoop为空", L"2019/09/06");
}

TEST_F(TraverseAllCurvesTest, CurveNotSuppliedIsVisitedAsNull) {
    GivenLoopCount(m_polygon, 1);
    StrictLoop* loop = NewLoopCopy();
    EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(2));
    // An empty curve owner is neither skipped nor warned about, unlike an empty loop owner: the
    // visitor gets null and the visit goes on to curve 1.
    EXPECT_CALL(*loop, GetCurve(0)).WillOnce(Return(ByMove(OwnerPtr<ICurve2d>())));
    EXPECT_CALL(*loop, GetCurve(1)).WillOnce(Return(ByMove(Owned(NewCurveCopy()))));
    GivenLoop(m_polygon, 0, loop);
    TamoPolygonUtil().TraverseAllCurves(&m_polygon, Recorder([](const Visit&) { return true; }));
    ASSERT_EQ(m_visits.size(), 2u);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(m_visits[0], (Visit{nullptr, 0, 0}));
    EXPECT_NE(m_visits[1].curve, nullptr);
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
}

TEST_F(TraverseAllCurvesTest, EmptyVisitorIsHarmlessWhenThereIsNothingToVisit) {
    EXPECT_NO_THROW(TamoPolygonUtil().TraverseAllCurves(nullptr, CurveVisitor()));
    GivenLoopCount(m_polygon, 1);
    // The loop is fetched and its count of 0 read, but the visitor is never called, so its being
    // empty has no effect.
    GivenLoopOfCurves(0, 0, 0);
    EXPECT_NO_THROW(TamoPolygonUtil().TraverseAllCurves(&m_polygon, CurveVisitor()));
}

TEST_F(TraverseAllCurvesTest, EmptyVisitorThrowsAtTheFirstCurveWithNothingLeaked) {
    GivenLoopCount(m_polygon, 2);
    // Two curves are reported and one is asked for: calling the empty std::function throws with
    // curve 0 in hand. That curve and the loop must still be released, and loop 1 is never
    // fetched.
    GivenLoopOfCurves(0, 2, 1);
    EXPECT_THROW(TamoPolygonUtil().TraverseAllCurves(&m_polygon, CurveVisitor()),
                 std::bad_function_call);
}

TEST_F(TraverseAllCurvesTest, ExceptionFromTheVisitorPassesWithNothingLeaked) {
    GivenLoopCount(m_polygon, 1);
    GivenLoopOfCurves(0, 3, 2);
    // Passed below as a named object, so the operation works on a copy; the visits still arrive in
    // m_visits because the copy points to the same fixture.
    auto visitor = Recorder([](const Visit& visit) -> bool {
        if (visit.curveIndex == 1) {
            throw std::logic_error("visitor failure");
        }
        return true;
    });
    EXPECT_THROW(TamoPolygonUtil().TraverseAllCurves(&m_polygon, visitor), std::logic_error);
    // Curves 0 and 1 were visited, the second being the one that threw; curve 2 was never fetched.
    EXPECT_EQ(m_visits.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// GetFirstCurvetEndTangent

TEST(GetFirstCurvetEndTangentTest, MissingLoopGivesZeroSilently) {
    brel::testing::WarningCapture warnings;
    EXPECT_EQ(TamoPolygonUtil().GetFirstCurvetEndTangent(nullptr), Vector2d::Zero);
    CallerPolygon polygon;
    EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(0));
    EXPECT_EQ(TamoPolygonUtil().GetFirstCurvetEndTangent(&polygon), Vector2d::Zero);
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

TEST(GetFirstCurvetEndTangentTest, LoopWithoutCurvesWarnsAndLooksNoFurther) {
    // The check is for a count of 0 or less, so a negative count is treated as no curves. GetCurve
    // is not expected, as the operation must stop before it.
    for (int curveCount : {0, -3}) {
        SCOPED_TRACE(curveCount);
        brel::testing::WarningCapture warnings;
        CallerPolygon polygon;  // loop 1 is never asked for
        GivenLoopCount(polygon, 2);
        StrictLoop* loop = NewLoopCopy();
        EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(curveCount));
        GivenLoop(polygon, 0, loop);
        EXPECT_EQ(TamoPolygonUtil().GetFirstCurvetEndTangent(&polygon), Vector2d::Zero);
        ASSERT_EQ(warnings.Warnings().size(), 1u);
        ExpectWarning(warnings.Warnings()[0], "tamo::TamoPolygonUtil::GetFirstCurvetEndTangent",
                      L"pLoop为空", L"2019/09/05");
    }
}

TEST(GetFirstCurvetEndTangentTest, CurveNotSuppliedWarns) {
    brel::testing::WarningCapture warnings;
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    StrictLoop* loop = NewLoopCopy();
    EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(2));
    // The loop claims 2 curves, yet curve 0 does not come. Curve 1 is not tried in its place.
    EXPECT_CALL(*loop, GetCurve(0)).WillOnce(Return(ByMove(OwnerPtr<ICurve2d>())));
    GivenLoop(polygon, 0, loop);
    EXPECT_EQ(TamoPolygonUtil().GetFirstCurvetEndTangent(&polygon), Vector2d::Zero);
    ASSERT_EQ(warnings.Warnings().size(), 1u);
    ExpectWarning(warnings.Warnings()[0], "tamo::TamoPolygonUtil::GetFirstCurvetEndTangent",
                  L"pCurve为空", L"2019/09/05");
}

TEST(GetFirstCurvetEndTangentTest, GivesCurveZerosEndTangentUnchanged) {
    brel::testing::WarningCapture warnings;
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    StrictLoop* loop = NewLoop();
    StrictCurve* curve = NewCurve();
    {
        InSequence order;
        // The loop count is left out of the sequence, since GivenLoopCount was set before it; from
        // the fetch on, the order is fixed.
        EXPECT_CALL(polygon, GetLoop(0)).WillOnce(Return(ByMove(Owned(loop))));
        EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(3));
        EXPECT_CALL(*loop, GetCurve(0)).WillOnce(Return(ByMove(Owned(curve))));
        // A vector of length 2 on purpose: if the operation normalised it, the result would be (0,
        // -1).
        EXPECT_CALL(*curve, GetEndTangent()).WillOnce(Return(Vector2d(0, -2)));
        EXPECT_CALL(*curve, Die());
        EXPECT_CALL(*loop, Die());
    }
    EXPECT_EQ(TamoPolygonUtil().GetFirstCurvetEndTangent(&polygon), Vector2d(0, -2));
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

TEST(GetFirstCurvetEndTangentTest, ExceptionPassesAfterCurveThenLoopAreReleased) {
    CallerPolygon polygon;
    GivenLoopCount(polygon, 1);
    StrictLoop* loop = NewLoop();
    StrictCurve* curve = NewCurve();
    EXPECT_CALL(*loop, GetCurveCount()).WillOnce(Return(1));
    EXPECT_CALL(*loop, GetCurve(0)).WillOnce(Return(ByMove(Owned(curve))));
    EXPECT_CALL(*curve, GetEndTangent()).WillOnce(Throw(kPlatformError));
    // The curve owner is declared after the loop owner in the operation, so unwinding destroys the
    // curve first. After checks only this pair and leaves the other calls unordered.
    Expectation curveReleased = EXPECT_CALL(*curve, Die());
    EXPECT_CALL(*loop, Die()).After(curveReleased);
    GivenLoop(polygon, 0, loop);
    EXPECT_THROW(TamoPolygonUtil().GetFirstCurvetEndTangent(&polygon), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// The assignments change nothing and return the left-hand object.

TEST(AssignmentTest, ReturnsTheLeftHandObject) {
    TamoPolygonUtil left;
    TamoPolygonUtil right;
    // Compares addresses, since the class has no data by which two objects could differ.
    EXPECT_EQ(&(left = right), &left);
    EXPECT_EQ(&(left = std::move(right)), &left);
    EXPECT_EQ(left.GetLoopCurveCount(nullptr, 0), 0);
    // A moved-from object has lost nothing, as there is no data to move, so it goes on answering
    // as before.
    EXPECT_EQ(right.GetCurveCount(nullptr), 0);  // NOLINT(bugprone-use-after-move): stays usable
}

}  // namespace
}  // namespace tamo::test
