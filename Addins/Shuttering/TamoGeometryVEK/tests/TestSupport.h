#pragma once

// Helpers shared by the library's tests: platform doubles handed out as owned copies, and checks
// of the warnings the library sends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelTesting/Mocks.h"
#include "BrelTesting/WarningCapture.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::test {

using brel::testing::MockCurve2d;
using brel::testing::MockPolyCurve;
using brel::testing::MockPolygon;
using ::testing::StrictMock;

using StrictCurve = StrictMock<MockCurve2d>;
using StrictLoop = StrictMock<MockPolyCurve>;
using StrictPolygon = StrictMock<MockPolygon>;

// The maintainer values the library sends: one for the loop-closing checks, one for all others.
inline const std::wstring kMaintainer = L"shuttering-geometry";
inline const std::wstring kLoopClosingMaintainer = L"shuttering-loop-closing";

// A copy that the platform hands out, for tests that set the order of its release themselves
// (EXPECT_CALL(*copy, Die()) in an InSequence or with After).
inline StrictCurve* NewCurve() {
    return new StrictCurve;
}
inline StrictLoop* NewLoop() {
    return new StrictLoop;
}

// A copy that the platform hands out: the test expects it to be destroyed exactly once.
inline StrictCurve* NewCurveCopy() {
    auto* curve = new StrictCurve;
    EXPECT_CALL(*curve, Die()).Times(1);
    return curve;
}

inline StrictLoop* NewLoopCopy() {
    auto* loop = new StrictLoop;
    EXPECT_CALL(*loop, Die()).Times(1);
    return loop;
}

inline OwnerPtr<ICurve2d> Owned(MockCurve2d* curve) {
    return OwnerPtr<ICurve2d>(curve);
}
inline OwnerPtr<IPolyCurve> Owned(MockPolyCurve* loop) {
    return OwnerPtr<IPolyCurve>(loop);
}

// The caller's polygon: it stays the caller's, so it is destroyed by the test, once.
class CallerPolygon : public StrictPolygon {
public:
    CallerPolygon() { EXPECT_CALL(*this, Die()).Times(1); }
};

// The line of the library's source file that a warning names.
inline std::string SourceLine(const brel::DebugWarning& warning, int offset = 0) {
    std::ifstream source(warning.file);
    std::string text;
    for (int number = 1; std::getline(source, text); ++number) {
        if (number == warning.line + offset) {
            return text;
        }
    }
    return std::string();
}

// Checks all six fields of one warning. The file must be the library's source as the build
// recorded it, and the line must be that of the ReportWarning call that sends this message
// (the call takes __LINE__ where it starts; the message literal follows within two lines).
inline void ExpectWarning(const brel::DebugWarning& warning, const std::string& function,
                          const std::wstring& message, const std::wstring& date,
                          const std::wstring& maintainer = kMaintainer) {
    SCOPED_TRACE(brel::DebugMessageMgr::FormatLine(warning));
    EXPECT_THAT(warning.file, ::testing::EndsWith("TamoGeometryVEK/TamoVekPolygonUtils.cpp"));
    EXPECT_EQ(warning.function, function);
    EXPECT_EQ(warning.message, message);
    EXPECT_EQ(warning.maintainer, maintainer);
    EXPECT_EQ(warning.date, date);
    const std::string call = SourceLine(warning);
    EXPECT_THAT(call, ::testing::HasSubstr("ReportWarning(")) << "line " << warning.line;
    const std::string quoted = "L\"" + brel::ToUtf8(message) + "\"";
    const std::string around = call + SourceLine(warning, 1) + SourceLine(warning, 2);
    EXPECT_THAT(around, ::testing::HasSubstr(quoted)) << "line " << warning.line;
}

}  // namespace tamo::test
