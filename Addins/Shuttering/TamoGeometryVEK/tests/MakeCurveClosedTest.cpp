// MakeCurveClosed on doubles of the platform: the calls it makes to close an open loop, what it
// releases, the box test, and its three warnings.

#include <climits>
#include <limits>
#include <stdexcept>
#include <utility>

#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelMathInterface/Constants.h"
#include "TestSupport.h"

namespace tamo::test {
namespace {

using ::testing::_;
using ::testing::ByMove;
using ::testing::Expectation;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::IsEmpty;
using ::testing::Return;
using ::testing::Throw;

// Drives TamoPolygonUtil::MakeCurveClosed against strict mocks, so a mocked call that a test has
// not announced fails that test. The fixture owns the loop, records the ends of the lines
// requested through a scoped factory, captures warnings and pins the length tolerance to 1.0. A
// typical test queues the loop's answers, makes the call, then compares the result, the recorded
// ends and the warnings. Die() expectations stand for destruction, so they show when an owned copy
// is released. Closed loops are also run through a table of boxes, where the extents alone decide.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One corner sits at the origin, so the arguments are the extents themselves: BoxOfSize(10, 1.0)
// is exactly as high as the tolerance that the fixture sets.
Box3d BoxOfSize(double x, double y, double z = 0.0) {
    return Box3d(brel::Vector3d(0, 0, 0), brel::Vector3d(x, y, z));
}

// The tolerance is one static variable shared by the whole process, so the fixture has to put it
// back. Member order matters too: m_loop is bound to the object that m_owner already holds, and
// the factory lambda uses m_created and m_segment, which are declared before it.
class MakeCurveClosedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the next line overwrites it; TearDown writes this value back.
        m_savedLengthEps = brel::Constants::LENGTH_EPS;
        // An explicit 1.0 keeps the boundary rows of kBoxCases independent of the platform's
        // default.
        brel::Constants::LENGTH_EPS = 1.0;
        EXPECT_CALL(m_loop, Die());  // by the test's owner, never by the library
    }
    // TearDown runs even when a fatal assertion ends the test body early, so a failing test does
    // not pass its tolerance on to the next one.
    void TearDown() override { brel::Constants::LENGTH_EPS = m_savedLengthEps; }

    void ExpectOneWarning(const wchar_t* message, const wchar_t* date) {
        // Guards the index below. A fatal assertion leaves just this helper, so the calling test
        // goes on afterwards.
        ASSERT_EQ(m_warnings.Warnings().size(), 1u);
        ExpectWarning(m_warnings.Warnings()[0], "tamo::TamoPolygonUtil::MakeCurveClosed", message,
                      date, kLoopClosingMaintainer);
    }

    // The caller's owner of the loop; it must hold the same loop after every call.
    OwnerPtr<IPolyCurve> m_owner{new StrictLoop};
    // The downcast is valid because m_owner was created with a StrictLoop. Comparing m_owner.Get()
    // with &m_loop later proves that the call did not swap the caller's loop for another one.
    StrictLoop& m_loop = static_cast<StrictLoop&>(*m_owner);
    brel::testing::WarningCapture m_warnings;
    // Every ILine2d::Create of the test hands out `m_segment` and records its ends.
    StrictCurve* m_segment = nullptr;
    std::vector<std::pair<Vector2d, Vector2d>> m_created;
    brel::ScopedLineFactory m_lines{[this](const Vector2d& start, const Vector2d& end) {
        m_created.emplace_back(start, end);
        // The exchange passes ownership on once and leaves null behind. A second Create in the
        // same test would get an empty owner, not a second owner of the same curve, and would show
        // up as an extra entry in m_created.
        return OwnerPtr<brel::ILine2d>(std::exchange(m_segment, nullptr));
    }};
    // Where a test's AppendCurve keeps the segment it was handed, as a real loop would.
    OwnerPtr<ICurve2d> m_appended;
    double m_savedLengthEps = 0.0;
};

TEST_F(MakeCurveClosedTest, EmptyOwnerWarnsAndCallsNothing) {
    OwnerPtr<IPolyCurve> empty;
    // The call reports failure and leaves the owner empty: no loop is created in its place.
    EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(empty));
    EXPECT_FALSE(empty);
    ExpectOneWarning(L"opLoop指针为空", L"2020-06-04");
}

TEST_F(MakeCurveClosedTest, LoopWithoutCurvesWarnsWithoutAskingIsClosed) {
    // The negative count shows that the check covers more than zero. Both values give the same
    // message as an empty owner, and the strict loop would fail the test if IsClosed were asked.
    for (int curveCount : {0, -2}) {
        // Without this the second round would see two warnings, and ExpectOneWarning would fail.
        m_warnings.Clear();
        EXPECT_CALL(m_loop, GetCurveCount()).WillOnce(Return(curveCount));
        EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(m_owner));
        ExpectOneWarning(L"opLoop指针为空", L"2020-06-04");
    }
    EXPECT_EQ(m_owner.Get(), &m_loop);
}

TEST_F(MakeCurveClosedTest, OpenChainGetsASegmentFromItsEndBackToItsStart) {
    StrictCurve* first = NewCurve();
    StrictCurve* last = NewCurve();
    m_segment = NewCurve();
    const brel::ICurve2d* appended = nullptr;
    {
        // Expectations made in this block must be met in the order written, so the releases of the
        // copies are checked against the other calls as well.
        InSequence order;
        EXPECT_CALL(m_loop, GetCurveCount()).WillOnce(Return(2));
        EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(false));
        // The count is read a second time to find the last index: 2 - 1 = 1, hence GetCurve(1)
        // below.
        EXPECT_CALL(m_loop, GetCurveCount()).WillOnce(Return(2));
        EXPECT_CALL(m_loop, GetCurve(0)).WillOnce(Return(ByMove(Owned(first))));
        EXPECT_CALL(m_loop, GetCurve(1)).WillOnce(Return(ByMove(Owned(last))));
        EXPECT_CALL(*first, GetStartPoint()).WillOnce(Return(Vector2d(0, 0)));
        EXPECT_CALL(*last, GetEndPoint()).WillOnce(Return(Vector2d(10, 5)));
        // The loop takes the segment over: it is not released during the call.
        EXPECT_CALL(m_loop, AppendCurve(_)).WillOnce(Invoke([&](OwnerPtr<ICurve2d> curve) {
            appended = curve.Get();
            m_appended = std::move(curve);
            return true;
        }));
        // Both copies are gone before the box is read, the last one first, in reverse order of
        // their creation.
        EXPECT_CALL(*last, Die());
        EXPECT_CALL(*first, Die());
        EXPECT_CALL(m_loop, GetBox()).WillOnce(Return(BoxOfSize(10, 5)));
    }
    // Noted before the call, because the factory sets m_segment to null when it hands the curve
    // out.
    const brel::ICurve2d* segment = m_segment;
    EXPECT_TRUE(TamoPolygonUtil::MakeCurveClosed(m_owner));
    ASSERT_EQ(m_created.size(), 1u);
    // The new line starts where the chain ends, (10, 5), and runs to where it starts, (0, 0).
    // Swapped ends would still join the gap but would run against the direction of the loop.
    EXPECT_EQ(m_created[0].first, Vector2d(10, 5));
    EXPECT_EQ(m_created[0].second, Vector2d(0, 0));
    EXPECT_EQ(appended, segment);
    EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
    EXPECT_EQ(m_owner.Get(), &m_loop);
    // The release is announced only now. Had the segment died during the call, the strict mock
    // would have reported an unexpected Die().
    EXPECT_CALL(*static_cast<StrictCurve*>(m_appended.Get()), Die());
    m_appended.Reset();
}

TEST_F(MakeCurveClosedTest, OpenLoopOfOneCurveAsksForItTwice) {
    StrictCurve* first = NewCurveCopy();
    StrictCurve* last = NewCurveCopy();
    m_segment = NewCurveCopy();  // released by the loop's AppendCurve below
    EXPECT_CALL(m_loop, GetCurveCount()).Times(2).WillRepeatedly(Return(1));
    EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(false));
    // With a count of 1 the last index is 1 - 1 = 0, so the same index is asked for twice. The two
    // answers are separate copies: the first gives the start point, the second the end point.
    EXPECT_CALL(m_loop, GetCurve(0))
        .WillOnce(Return(ByMove(Owned(first))))
        .WillOnce(Return(ByMove(Owned(last))));
    EXPECT_CALL(*first, GetStartPoint()).WillOnce(Return(Vector2d(0, 0)));
    EXPECT_CALL(*last, GetEndPoint()).WillOnce(Return(Vector2d(10, 0)));
    EXPECT_CALL(m_loop, AppendCurve(_)).WillOnce(Return(true));
    EXPECT_CALL(m_loop, GetBox()).WillOnce(Return(BoxOfSize(10, 0)));
    // The segment is appended before the box is tested, so the call returns false although the
    // loop was extended: a height of 0 is not above 1.0.
    EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(m_owner));
    ASSERT_EQ(m_created.size(), 1u);
    EXPECT_EQ(m_created[0].first, Vector2d(10, 0));
    EXPECT_EQ(m_created[0].second, Vector2d(0, 0));
    ExpectOneWarning(L"窄边小于1mm", L"2020-06-23");
}

TEST_F(MakeCurveClosedTest, MissingFirstOrLastCurveWarnsAndChangesNothing) {
    // Both end curves are asked for even when the first is missing, since GetCurve(2) is expected
    // in either round. The copy that does exist must still be released, which NewCurveCopy checks.
    for (bool firstMissing : {true, false}) {
        SCOPED_TRACE(firstMissing ? "first missing" : "last missing");
        m_warnings.Clear();
        EXPECT_CALL(m_loop, GetCurveCount()).Times(2).WillRepeatedly(Return(3));
        EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(false));
        // ByMove hands over an owner that can be given away once. The conditional evaluates one
        // branch, so no unused copy is created whose Die() would never come.
        EXPECT_CALL(m_loop, GetCurve(0))
            .WillOnce(Return(ByMove(firstMissing ? OwnerPtr<ICurve2d>() : Owned(NewCurveCopy()))));
        EXPECT_CALL(m_loop, GetCurve(2))
            .WillOnce(Return(ByMove(firstMissing ? Owned(NewCurveCopy()) : OwnerPtr<ICurve2d>())));
        EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(m_owner));
        EXPECT_THAT(m_created, IsEmpty());
        ExpectOneWarning(L"第一个或最后一个曲线指针为空", L"2020-06-04");
    }
}

TEST_F(MakeCurveClosedTest, CountThatFellToNothingAsksForNoCurveBeyondTheFirst) {
    // For 0 the last index is 0 - 1 = -1. INT_MIN - 1 would overflow a signed int, which is
    // undefined behaviour, so the expected index is -1 there too.
    for (int secondCount : {0, INT_MIN}) {
        SCOPED_TRACE(secondCount);
        m_warnings.Clear();
        // The first answer passes the check for a loop without curves; the second is the one the
        // last index is derived from.
        EXPECT_CALL(m_loop, GetCurveCount()).WillOnce(Return(2)).WillOnce(Return(secondCount));
        EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(false));
        EXPECT_CALL(m_loop, GetCurve(0)).WillOnce(Return(ByMove(Owned(NewCurveCopy()))));
        EXPECT_CALL(m_loop, GetCurve(-1)).WillOnce(Return(ByMove(OwnerPtr<ICurve2d>())));
        EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(m_owner));
        ExpectOneWarning(L"第一个或最后一个曲线指针为空", L"2020-06-04");
    }
}

TEST_F(MakeCurveClosedTest, ExceptionReleasesTheLastCurveCopyBeforeTheFirst) {
    StrictCurve* first = NewCurve();
    StrictCurve* last = NewCurve();
    EXPECT_CALL(m_loop, GetCurveCount()).Times(2).WillRepeatedly(Return(2));
    EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(false));
    EXPECT_CALL(m_loop, GetCurve(0)).WillOnce(Return(ByMove(Owned(first))));
    EXPECT_CALL(m_loop, GetCurve(1)).WillOnce(Return(ByMove(Owned(last))));
    EXPECT_CALL(*first, GetStartPoint()).WillOnce(Return(Vector2d(0, 0)));
    // The exception arrives while both copies are alive and before a line is requested, so
    // unwinding alone has to release them.
    EXPECT_CALL(*last, GetEndPoint()).WillOnce(Throw(std::runtime_error("platform failure")));
    // Only the order of the two releases matters here, so After links them and the other calls
    // stay unordered.
    Expectation lastReleased = EXPECT_CALL(*last, Die());
    EXPECT_CALL(*first, Die()).After(lastReleased);
    EXPECT_THROW(TamoPolygonUtil::MakeCurveClosed(m_owner), std::runtime_error);
    EXPECT_EQ(m_owner.Get(), &m_loop);
}

TEST_F(MakeCurveClosedTest, SegmentBelongsToTheLoopEvenWhenAppendCurveThrows) {
    m_segment = NewCurveCopy();  // released once, by the owner handed to AppendCurve
    EXPECT_CALL(m_loop, GetCurveCount()).Times(2).WillRepeatedly(Return(2));
    EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(false));
    StrictCurve* first = NewCurveCopy();
    StrictCurve* last = NewCurveCopy();
    EXPECT_CALL(m_loop, GetCurve(0)).WillOnce(Return(ByMove(Owned(first))));
    EXPECT_CALL(m_loop, GetCurve(1)).WillOnce(Return(ByMove(Owned(last))));
    EXPECT_CALL(*first, GetStartPoint()).WillOnce(Return(Vector2d(0, 0)));
    EXPECT_CALL(*last, GetEndPoint()).WillOnce(Return(Vector2d(1, 1)));
    // The exception leaves AppendCurve while its parameter still owns the segment. Die() must come
    // exactly once: none would mean a leak, two a double release.
    EXPECT_CALL(m_loop, AppendCurve(_)).WillOnce(Throw(std::runtime_error("platform failure")));
    EXPECT_THROW(TamoPolygonUtil::MakeCurveClosed(m_owner), std::runtime_error);
}

TEST_F(MakeCurveClosedTest, ExceptionFromTheWarningServicePassesThrough) {
    // The sink throws a logic_error, unlike the runtime_error of the platform failures in the
    // other tests. The height of 0.5 is below 1.0, so the call must send its narrow-box warning
    // and thereby reach the sink.
    brel::ScopedDebugSink throwingSink(
        [](const brel::DebugWarning&) { throw std::logic_error("sink failure"); });
    EXPECT_CALL(m_loop, GetCurveCount()).WillOnce(Return(4));
    EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(true));
    EXPECT_CALL(m_loop, GetBox()).WillOnce(Return(BoxOfSize(10, 0.5)));
    EXPECT_THROW(TamoPolygonUtil::MakeCurveClosed(m_owner), std::logic_error);
}

// A closed loop is neither read curve by curve nor changed; only its box decides.
struct BoxCase {
    // Also used as the suffix of the generated test name, so it must be unique and made of
    // letters, digits or underscores.
    const char* name;
    Box3d box;
    bool accepted;
};

// The rows assume the fixture's tolerance of 1.0. Comparisons with NaN are false, so a check of
// the form "extent > tolerance" refuses NaN, while "refuse if extent <= tolerance" would let it
// through. The limit itself is refused: 1.0 is not above 1.0, but 1.0000001 is.
const BoxCase kBoxCases[] = {
    {"TenByFive", BoxOfSize(10, 5), true},
    {"HeightEqualToTheTolerance", BoxOfSize(10, 1.0), false},
    {"WidthEqualToTheTolerance", BoxOfSize(1.0, 10), false},
    {"HeightJustOverTheTolerance", BoxOfSize(10, 1.0000001), true},
    {"FiveByFive", BoxOfSize(5, 5), true},
    {"ZExtentPlaysNoPart", BoxOfSize(10, 10, 0), true},
    {"NaNHeight", BoxOfSize(10, kNaN), false},
    // Refused as well: a box whose width is not a number is no usable box.
    {"NaNWidth", BoxOfSize(kNaN, 10), false},
    {"DefaultBox", Box3d(), false},
    // Bounds at +inf on one axis: the box is not empty, so the platform really answers an extent
    // of inf - inf = NaN there, which no "wider than the tolerance" test may let through.
    {"NaNWidthFromInfiniteBounds", Box3d(brel::Vector3d(kInf, 0, 0), brel::Vector3d(kInf, 10, 0)),
     false},
    {"NaNHeightFromInfiniteBounds", Box3d(brel::Vector3d(0, kInf, 0), brel::Vector3d(10, kInf, 0)),
     false},
};

// GoogleTest finds this overload through the namespace of BoxCase; without it a failing row would
// be printed as raw bytes.
void PrintTo(const BoxCase& row, std::ostream* os) {
    *os << row.name;
}

// Adds GetParam() to the fixture, so a row starts with a fresh loop, tolerance and warning
// capture.
class ClosedLoopBoxTest : public MakeCurveClosedTest,
                          public ::testing::WithParamInterface<BoxCase> {};

INSTANTIATE_TEST_SUITE_P(Boxes, ClosedLoopBoxTest, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Constants::LENGTH_EPS is read at each call: the same loop is accepted, then refused once the
// tolerance has grown past its height, in one process.
TEST_F(MakeCurveClosedTest, ReadsTheLengthToleranceAtEachCall) {
    // The height of 5 is compared with 1.0, 6.0 and 4.0 in turn, giving accepted, refused,
    // accepted. A tolerance cached at the first call would accept all three. The single warning
    // checked at the end belongs to the middle call.
    EXPECT_CALL(m_loop, GetCurveCount()).WillRepeatedly(Return(4));
    EXPECT_CALL(m_loop, IsClosed()).WillRepeatedly(Return(true));
    EXPECT_CALL(m_loop, GetBox()).WillRepeatedly(Return(BoxOfSize(10, 5)));
    EXPECT_TRUE(TamoPolygonUtil::MakeCurveClosed(m_owner));
    brel::Constants::LENGTH_EPS = 6.0;
    EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(m_owner));
    brel::Constants::LENGTH_EPS = 4.0;
    EXPECT_TRUE(TamoPolygonUtil::MakeCurveClosed(m_owner));
    ExpectOneWarning(L"窄边小于1mm", L"2020-06-23");
}

TEST_P(ClosedLoopBoxTest, AcceptsOnlyBoxesWiderThanTheToleranceBothWays) {
    {
        InSequence order;
        // One count is enough for a closed loop, as no last index is needed. The strict loop would
        // report a GetCurve or AppendCurve.
        EXPECT_CALL(m_loop, GetCurveCount()).WillOnce(Return(4));
        EXPECT_CALL(m_loop, IsClosed()).WillOnce(Return(true));
        EXPECT_CALL(m_loop, GetBox()).WillOnce(Return(GetParam().box));
    }
    EXPECT_EQ(TamoPolygonUtil::MakeCurveClosed(m_owner), GetParam().accepted);
    EXPECT_THAT(m_created, IsEmpty());
    if (GetParam().accepted) {
        EXPECT_THAT(m_warnings.Warnings(), IsEmpty());
    } else {
        ExpectOneWarning(L"窄边小于1mm", L"2020-06-23");
    }
}

}  // namespace
}  // namespace tamo::test
