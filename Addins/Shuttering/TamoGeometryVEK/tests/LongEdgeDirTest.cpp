// GetLongEdgeDir: which curve of a loop counts as the longest under the length tolerance, and
// what is sent and left alone on the way.

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "BrelMathInterface/Constants.h"
#include "TestSupport.h"

namespace tamo::test {
namespace {

using ::testing::_;
using ::testing::ByMove;
using ::testing::Invoke;
using ::testing::IsEmpty;
using ::testing::Return;
using ::testing::Throw;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::optional<double> kNoCurve;  // a list entry without a curve
const Vector2d kUntouched(7, 9);       // what the caller's direction holds before the call

struct LongEdgeCase {
    const char* name;
    double minModelSize;                         // Constants::MIN_MODEL_SIZE during the call
    std::vector<std::optional<double>> lengths;  // one entry per list entry, in loop order
    int chosen;                                  // index of the chosen entry, -1 for none
    int entriesWithoutCurve;                     // expected "item为空" warnings
};

const LongEdgeCase kCases[] = {
    {"SingleCurve", 0.001, {5.0}, 0, 0},
    {"EqualLengthsKeepTheFirst", 0.001, {5.0, 5.0}, 0, 0},
    {"DifferenceEqualToTheToleranceIsEqual", 1.0, {10.0, 11.0}, 0, 0},
    {"DifferenceJustOverTheToleranceIsLonger", 1.0, {10.0, 11.0000001}, 1, 0},
    {"ShorterLaterCurveStaysUnchosen", 1.0, {7.0, 5.0}, 0, 0},
    // 10.6 is within 1 of 10; 11.2 is compared with 10, not with 10.6.
    {"LaterCurvesAreComparedWithTheChosenOne", 1.0, {10.0, 10.6, 11.2}, 2, 0},
    // With the constant at zero the tolerance is |L| * 1e-12 of the curve in hand: 2.0000000000015.
    {"RelativeToleranceWithin", 0.0, {2e12, 2e12 + 1.5}, 0, 0},
    {"RelativeToleranceBeyond", 0.0, {2e12, 2e12 + 3.0}, 1, 0},
    // Lengths 1e-12 apart relatively: their difference, 5000 * 2^-42, is no more than the
    // later curve's own tolerance (L2 * 1e-12) but more than the running maximum's (L1 * 1e-12),
    // so only the tolerance of the curve in hand keeps the first.
    {"RelativeToleranceIsThatOfTheCurveInHand",
     0.0,
     {std::ldexp(4999999999997500.0, -42), std::ldexp(5000000000002500.0, -42)},
     0,
     0},
    {"AbsoluteFloorRefusesTheTiniestCurve", 0.0, {1e-12}, -1, 0},
    {"JustAboveTheAbsoluteFloor", 0.0, {2e-12}, 0, 0},
    {"NegativeZeroCountsAsZero", -0.0, {2e-12}, 0, 0},
    // A negative constant is used as the tolerance as it is, neither clamped to 0 (which would
    // switch to the relative tolerance and refuse both) nor taken by its magnitude.
    {"NegativeToleranceChoosesATinyCurve", -1.0, {1e-13}, 0, 0},
    {"NegativeToleranceSeparatesNearlyEqualLengths", -1.0, {5.0, 5.0 + 4e-12}, 1, 0},
    {"CurvesNoLongerThanTheToleranceAreNeverChosen", 0.001, {0.0005, 0.001}, -1, 0},
    {"ZeroLength", 0.001, {0.0}, -1, 0},
    {"NegativeLength", 0.001, {-4.0}, -1, 0},
    {"NaNLength", 0.001, {kNaN}, -1, 0},
    {"NaNLengthDoesNotBlockALaterCurve", 0.001, {kNaN, 3.0}, 1, 0},
    {"EntryWithoutCurveIsSkippedWithAWarning", 0.001, {5.0, kNoCurve, 7.0}, 2, 1},
    {"OnlyEntriesWithoutCurves", 0.001, {kNoCurve, kNoCurve}, -1, 2},
};

void PrintTo(const LongEdgeCase& row, std::ostream* os) {
    *os << row.name;
}

class LongEdgeDirTest : public ::testing::TestWithParam<LongEdgeCase> {
protected:
    void SetUp() override { m_savedMinModelSize = brel::Constants::MIN_MODEL_SIZE; }
    void TearDown() override { brel::Constants::MIN_MODEL_SIZE = m_savedMinModelSize; }

    // A polygon of one loop whose curves have the given lengths. Curve i has the parameter
    // range [i, i + 2] and the tangent (i + 1, 10 i + 3) at its middle, so the direction tells
    // which curve was chosen. Only the chosen curve may be asked for more than its length.
    void GivenLoop(const std::vector<std::optional<double>>& lengths, int chosen) {
        std::vector<MockCurve2d*> curves;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (!lengths[i]) {
                curves.push_back(nullptr);
                continue;
            }
            StrictCurve* curve = NewCurveCopy();
            EXPECT_CALL(*curve, GetLength()).WillOnce(Return(*lengths[i]));
            const double start = static_cast<double>(i);
            if (static_cast<int>(i) == chosen) {
                EXPECT_CALL(*curve, GetParameterRange())
                    .WillOnce(Return(brel::Intervald(start, start + 2)));
                EXPECT_CALL(*curve, GetTangentAt(start + 1)).WillOnce(Return(TangentOf(i)));
            }
            curves.push_back(curve);
        }
        StrictLoop* loop = NewLoopCopy();
        EXPECT_CALL(*loop, GetCurves(_)).WillOnce(Invoke([curves](CurveList& list) {
            for (MockCurve2d* curve : curves) {
                list.push_back(Owned(curve));
            }
            return true;
        }));
        EXPECT_CALL(m_polygon, GetLoopCount()).WillRepeatedly(Return(1));
        EXPECT_CALL(m_polygon, GetLoop(0)).WillOnce(Return(ByMove(Owned(loop))));
    }

    static Vector2d TangentOf(std::size_t index) {
        return Vector2d(static_cast<double>(index) + 1, 10.0 * static_cast<double>(index) + 3);
    }

    CallerPolygon m_polygon;
    brel::testing::WarningCapture m_warnings;
    double m_savedMinModelSize = 0.0;
};

INSTANTIATE_TEST_SUITE_P(Cases, LongEdgeDirTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LongEdgeDirTest, ChoosesTheLongestCurveUnderTheTolerance) {
    const LongEdgeCase& row = GetParam();
    GivenLoop(row.lengths, row.chosen);
    brel::Constants::MIN_MODEL_SIZE = row.minModelSize;

    Vector2d direction = kUntouched;
    const bool found = TamoPolygonUtil().GetLongEdgeDir(&m_polygon, 0, direction);

    EXPECT_EQ(found, row.chosen >= 0);
    EXPECT_EQ(direction,
              row.chosen >= 0 ? TangentOf(static_cast<std::size_t>(row.chosen)) : kUntouched);
    const auto& warnings = m_warnings.Warnings();
    const std::size_t expectedWarnings = row.entriesWithoutCurve + (row.chosen < 0 ? 1 : 0);
    ASSERT_EQ(warnings.size(), expectedWarnings);
    for (int i = 0; i < row.entriesWithoutCurve; ++i) {
        ExpectWarning(warnings[i], "tamo::TamoPolygonUtil::GetLongEdgeDir", L"item为空",
                      L"2019/09/05");
    }
    if (row.chosen < 0) {
        ExpectWarning(warnings.back(), "tamo::TamoPolygonUtil::GetLongEdgeDir", L"pMaxLenCurve为空",
                      L"2019/09/05");
    }
}

// Constants::MIN_MODEL_SIZE is read at each call: ctest runs each row of the table above in a
// process of its own, so only two calls in one process show that no earlier value is kept.
TEST_F(LongEdgeDirTest, ReadsTheModelSizeAtEachCall) {
    Vector2d direction;
    brel::Constants::MIN_MODEL_SIZE = 0.001;
    GivenLoop({5.0, 5.5}, 1);
    ASSERT_TRUE(TamoPolygonUtil().GetLongEdgeDir(&m_polygon, 0, direction));
    EXPECT_EQ(direction, TangentOf(1));

    brel::Constants::MIN_MODEL_SIZE = 1.0;  // 5.5 is now within the tolerance of 5
    GivenLoop({5.0, 5.5}, 0);
    ASSERT_TRUE(TamoPolygonUtil().GetLongEdgeDir(&m_polygon, 0, direction));
    EXPECT_EQ(direction, TangentOf(0));
}

TEST(LongEdgeDirWithoutCurvesTest, MissingPolygonOrLoopSendsOnlyTheListsWarning) {
    struct Row {
        const char* name;
        bool nullPolygon;
        int loopIndex;
        const wchar_t* message;
    };
    for (const Row& row : {Row{"null polygon", true, 0, L"pIPolygon为空"},
                           Row{"negative index", false, -1, L"pLoop为空"},
                           Row{"index at the loop count", false, 1, L"pLoop为空"}}) {
        SCOPED_TRACE(row.name);
        brel::testing::WarningCapture warnings;
        CallerPolygon polygon;
        if (!row.nullPolygon && row.loopIndex >= 0) {
            EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(1));
        }
        Vector2d direction = kUntouched;
        EXPECT_FALSE(TamoPolygonUtil().GetLongEdgeDir(row.nullPolygon ? nullptr : &polygon,
                                                      row.loopIndex, direction));
        EXPECT_EQ(direction, kUntouched);
        ASSERT_EQ(warnings.Warnings().size(), 1u);
        ExpectWarning(warnings.Warnings()[0], "tamo::TamoPolygonUtil::GetLoopCurves", row.message,
                      L"2020/01/06");
    }
}

TEST(LongEdgeDirWithoutCurvesTest, LoopWithoutCurvesIsFalseWithoutWarning) {
    brel::testing::WarningCapture warnings;
    CallerPolygon polygon;
    EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(1));
    StrictLoop* loop = NewLoopCopy();
    EXPECT_CALL(*loop, GetCurves(_)).WillOnce(Return(true));
    EXPECT_CALL(polygon, GetLoop(0)).WillOnce(Return(ByMove(Owned(loop))));
    Vector2d direction = kUntouched;
    EXPECT_FALSE(TamoPolygonUtil().GetLongEdgeDir(&polygon, 0, direction));
    EXPECT_EQ(direction, kUntouched);
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

TEST(LongEdgeDirWithoutCurvesTest, ExceptionLeavesTheDirectionAndReleasesTheList) {
    for (const char* failing : {"GetLength", "GetParameterRange", "GetTangentAt"}) {
        SCOPED_TRACE(failing);
        const std::string which = failing;
        CallerPolygon polygon;
        EXPECT_CALL(polygon, GetLoopCount()).WillOnce(Return(1));
        StrictCurve* curve = NewCurveCopy();
        const std::runtime_error error("platform failure");
        if (which == "GetLength") {
            EXPECT_CALL(*curve, GetLength()).WillOnce(Throw(error));
        } else {
            EXPECT_CALL(*curve, GetLength()).WillOnce(Return(5.0));
            if (which == "GetParameterRange") {
                EXPECT_CALL(*curve, GetParameterRange()).WillOnce(Throw(error));
            } else {
                EXPECT_CALL(*curve, GetParameterRange()).WillOnce(Return(brel::Intervald(0, 5)));
                EXPECT_CALL(*curve, GetTangentAt(2.5)).WillOnce(Throw(error));
            }
        }
        StrictLoop* loop = NewLoopCopy();
        EXPECT_CALL(*loop, GetCurves(_)).WillOnce(Invoke([curve](CurveList& list) {
            list.push_back(Owned(curve));
            return true;
        }));
        EXPECT_CALL(polygon, GetLoop(0)).WillOnce(Return(ByMove(Owned(loop))));
        Vector2d direction = kUntouched;
        EXPECT_THROW(TamoPolygonUtil().GetLongEdgeDir(&polygon, 0, direction), std::runtime_error);
        EXPECT_EQ(direction, kUntouched);
    }
}

}  // namespace
}  // namespace tamo::test
