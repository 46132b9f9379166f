// Checks of the Windows build, run as a Windows program.
//
// <windows.h> comes first, as in an add-in that includes the platform's headers after it, with
// its min and max macros and without NOMINMAX or WIN32_LEAN_AND_MEAN: every public header of the
// project must compile after it.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelFoundation/OwnerPtr.h"
#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ICurve2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolyCurve.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Box3d.h"
#include "BrelMathInterface/Constants.h"
#include "BrelMathInterface/Intervald.h"
#include "BrelMathInterface/Vector2d.h"
#include "BrelMathInterface/Vector3d.h"
#include "BrelTesting/Mocks.h"
#include "BrelTesting/WarningCapture.h"
#include "TamoVekPolygonUtils.h"

namespace {

using brel::Box3d;
using brel::Constants;
using brel::IPolyCurve;
using brel::OwnerPtr;
using brel::Vector3d;
using brel::testing::MockPolyCurve;
using brel::testing::WarningCapture;
using tamo::TamoPolygonUtil;
using ::testing::NiceMock;
using ::testing::Return;

// Tests what depends on the Windows build: warning text as UTF-16 and its conversion to UTF-8, the
// tolerance shared between program and DLLs, and the version resource of the library DLL. A mocked
// narrow loop makes MakeCurveClosed send a warning, which a WarningCapture collects for the text
// checks. The same loop is accepted once the program lowers the tolerance. The version test starts
// from the module loaded in this process and compares its resource with TAMO_ macros.
#define TAMO_WIDEN_(text) L##text
// The second step is needed because an operand of ## is not expanded: TAMO_WIDEN_(TAMO_MATH_DLL)
// would paste the L onto the macro's name instead of its string.
#define TAMO_WIDEN(text) TAMO_WIDEN_(text)

// The expected units below, such as 0xD83D and 0xDE00 for one character, hold only for 16-bit
// units.
static_assert(sizeof(wchar_t) == 2, "Windows' wchar_t is a UTF-16 code unit");

// Numbers make the comparison independent of how a literal was compiled, and a failure shows which
// unit differs.
std::vector<unsigned> CodeUnits(const std::wstring& text) {
    std::vector<unsigned> units;
    for (const wchar_t unit : text) {
        units.push_back(static_cast<unsigned>(unit));
    }
    return units;
}

// A closed loop of one curve whose box is 10 by 0.5: narrower than the default LENGTH_EPS.
OwnerPtr<IPolyCurve> NarrowClosedLoop() {
    // A NiceMock lets calls without an expectation pass quietly, since these tests look at the
    // warning and the result, not at the calls made.
    auto* loop = new NiceMock<MockPolyCurve>;
    // One curve is enough to pass the check for a loop without curves, and being closed means that
    // no segment is built.
    ON_CALL(*loop, GetCurveCount()).WillByDefault(Return(1));
    ON_CALL(*loop, IsClosed()).WillByDefault(Return(true));
    ON_CALL(*loop, GetBox()).WillByDefault(Return(Box3d(Vector3d(0, 0, 0), Vector3d(10, 0.5, 0))));
    return OwnerPtr<IPolyCurve>(loop);
}

// ---- wide strings -------------------------------------------------------------------------

TEST(WideTextTest, NarrowLoopWarningArrivesAsUtf16) {
    WarningCapture capture;
    OwnerPtr<IPolyCurve> loop = NarrowClosedLoop();
    EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(loop));

    ASSERT_EQ(capture.Warnings().size(), 1u);
    const std::wstring& message = capture.Warnings()[0].message;
    EXPECT_EQ(message, L"窄边小于1mm");
    // The units themselves, not only the same literal compiled twice: 窄 边 小 于 1 m m.
    EXPECT_EQ(CodeUnits(message),
              (std::vector<unsigned>{0x7A84, 0x8FB9, 0x5C0F, 0x4E8E, 0x31, 0x6D, 0x6D}));
    EXPECT_EQ(capture.Warnings()[0].maintainer, L"shuttering-loop-closing");
}

TEST(WideTextTest, WarningLineCarriesTheMessageAsUtf8) {
    WarningCapture capture;
    OwnerPtr<IPolyCurve> loop = NarrowClosedLoop();
    TamoPolygonUtil::MakeCurveClosed(loop);

    ASSERT_EQ(capture.Warnings().size(), 1u);
    const std::string line = brel::DebugMessageMgr::FormatLine(capture.Warnings()[0]);
    // The bytes are spelled out so that the check does not rest on the source's character set;
    // 0x7A84, for example, becomes E7 AA 84. The literal is split before "1mm" because a hex
    // escape takes in all hex digits that follow it.
    EXPECT_THAT(line, ::testing::HasSubstr(": \xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
                                           "1mm [shuttering-loop-closing, 2020-06-23]"));
}

TEST(Utf16ToUtf8Test, SurrogatePairBecomesOneFourByteSequence) {
    // U+1F600, written as the literal and as its two units.
    const std::wstring literal = L"\U0001F600";
    // Fatal, because the conversion below means nothing unless the literal really is two units:
    // 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    ASSERT_EQ(CodeUnits(literal), (std::vector<unsigned>{0xD83D, 0xDE00}));
    EXPECT_EQ(brel::ToUtf8(literal), "\xF0\x9F\x98\x80");
    // U+10FFFF, the last code point, between two others.
    const std::wstring last{L'a', static_cast<wchar_t>(0xDBFF), static_cast<wchar_t>(0xDFFF), L'b'};
    // The literal is split before "b", which is a hex digit and would otherwise become part of the
    // last escape.
    EXPECT_EQ(brel::ToUtf8(last),
              "a\xF4\x8F\xBF\xBF"
              "b");
}

TEST(Utf16ToUtf8Test, UnpairedSurrogatesBecomeReplacementCharacters) {
    // U+FFFD in UTF-8. One is expected for each unpaired unit, so two in a row give two.
    const std::string replacement = "\xEF\xBF\xBD";
    const wchar_t high = static_cast<wchar_t>(0xD83D);
    const wchar_t low = static_cast<wchar_t>(0xDE00);
    EXPECT_EQ(brel::ToUtf8(std::wstring{high}), replacement);
    EXPECT_EQ(brel::ToUtf8(std::wstring{low, L'x'}), replacement + "x");
    // The unit after a lone high surrogate must be kept: x still appears and is not swallowed as
    // the second half of a pair.
    EXPECT_EQ(brel::ToUtf8(std::wstring{high, L'x'}), replacement + "x");
    // A low unit before a high one is no pair.
    EXPECT_EQ(brel::ToUtf8(std::wstring{low, high}), replacement + replacement);
}

// ---- exported data ------------------------------------------------------------------------

// Puts a tolerance back when the test ends.
class SavedTolerance {
public:
    // Keeps a reference, so the variable must outlive this object, and takes the value at once, so
    // it has to be constructed before the tolerance is changed.
    explicit SavedTolerance(double& value) : m_value(value), m_saved(value) {}
    ~SavedTolerance() { m_value = m_saved; }
    // A copy would write the saved value back a second time, at a moment of its own.
    SavedTolerance(const SavedTolerance&) = delete;
    SavedTolerance& operator=(const SavedTolerance&) = delete;

private:
    double& m_value;
    double m_saved;
};

// Compares addresses, not values: a program with its own copy of the variable would read the same
// default, yet setting it would not reach the library.
TEST(ExportedDataTest, TolerancesAreTheMathDllsOwn) {
    // Finds a module already loaded in this process and loads nothing itself, so null means that
    // the DLL is not in use.
    const HMODULE math = GetModuleHandleW(TAMO_WIDEN(TAMO_MATH_DLL));
    ASSERT_NE(math, nullptr);
#if defined(_MSC_VER)
    // The export is listed under its mangled C++ name, which differs between compilers.
    const char* const name = "?LENGTH_EPS@Constants@brel@@2NA";
#else
    const char* const name = "_ZN4brel9Constants10LENGTH_EPSE";
#endif
    const FARPROC exported = GetProcAddress(math, name);
    ASSERT_NE(exported, nullptr);
    // GetProcAddress returns exported data as a function pointer too, so it is cast back to a
    // plain address.
    EXPECT_EQ(reinterpret_cast<const void*>(exported),
              static_cast<const void*>(&Constants::LENGTH_EPS));
}

TEST(ExportedDataTest, LibraryReadsTheToleranceTheProgramSets) {
    const SavedTolerance saved(Constants::LENGTH_EPS);
    {
        // The inner scope ends the first capture before the second begins, so the warning about
        // the refused loop is not seen by the last check.
        OwnerPtr<IPolyCurve> loop = NarrowClosedLoop();
        WarningCapture capture;
        EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(loop));
    }
    // The height of 0.5 is above 0.25, so the loop just refused is now accepted without a warning.
    Constants::LENGTH_EPS = 0.25;
    OwnerPtr<IPolyCurve> loop = NarrowClosedLoop();
    WarningCapture capture;
    EXPECT_TRUE(TamoPolygonUtil::MakeCurveClosed(loop));
    EXPECT_TRUE(capture.Warnings().empty());
}

// ---- version resource ---------------------------------------------------------------------

std::wstring LoadedModulePath(const wchar_t* name) {
    const HMODULE module = GetModuleHandleW(name);
    if (module == nullptr) {
        return std::wstring();
    }
    // The string is made as long as the buffer the call may fill; the length returned leaves out
    // the terminator. On failure it is 0, and the resize then gives an empty path.
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

std::wstring StringValue(const std::vector<unsigned char>& info, const std::wstring& key) {
    void* value = nullptr;
    UINT length = 0;
    // The block name must be the language and code page under which the resource stores its
    // strings, or no key is found.
    const std::wstring path = L"\\StringFileInfo\\040904B0\\" + key;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
        // A visible text instead of an empty one, so that a failed comparison tells a missing key
        // from an empty value.
        return L"<missing>";
    }
    // The value points into info, so it is copied before the caller's buffer can go away.
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(VersionResourceTest, DllCarriesTheProjectsVersionAndNames) {
    const std::wstring path = LoadedModulePath(TAMO_WIDEN(TAMO_LIBRARY_DLL));
    ASSERT_FALSE(path.empty());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    void* fixedValue = nullptr;
    UINT fixedLength = 0;
    // The root path asks for the fixed, binary part of the resource; the named strings are queried
    // separately further down.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixedValue, &fixedLength));
    ASSERT_GE(fixedLength, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedValue);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const unsigned expected[] = {TAMO_EXPECTED_VERSION_NUMBERS};
    const unsigned fileVersion[] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    const unsigned productVersion[] = {
        HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
        HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
    EXPECT_THAT(fileVersion, ::testing::ElementsAreArray(expected));
    EXPECT_THAT(productVersion, ::testing::ElementsAreArray(expected));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    // Debug builds say so, others do not.
    EXPECT_EQ((fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_DEBUG) != 0,
              TAMO_EXPECTED_DEBUG_FLAG != 0);

    // The strings are stored apart from the numbers above and could differ from them, so both are
    // checked.
    EXPECT_EQ(StringValue(info, L"FileVersion"), TAMO_WIDEN(TAMO_EXPECTED_VERSION));
    EXPECT_EQ(StringValue(info, L"ProductVersion"), TAMO_WIDEN(TAMO_EXPECTED_VERSION));
    EXPECT_EQ(StringValue(info, L"ProductName"), TAMO_WIDEN(TAMO_EXPECTED_PRODUCT));
    EXPECT_EQ(StringValue(info, L"FileDescription"), TAMO_WIDEN(TAMO_EXPECTED_DESCRIPTION));
    EXPECT_EQ(StringValue(info, L"OriginalFilename"), TAMO_WIDEN(TAMO_LIBRARY_DLL));
}

}  // namespace
