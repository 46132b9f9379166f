#include "BrelDevService/DebugMessageMgr.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using brel::DebugMessageMgr;
using brel::DebugWarning;
using brel::ScopedDebugSink;
using brel::ToUtf8;

void Warn(const std::string& function, const std::wstring& message) {
    DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn("Loops.cpp", 42, function, message,
                                                        L"Maintainer", L"2021-03-04");
}

TEST(DebugMessageMgrTest, SinkReceivesAllSixFields) {
    std::vector<DebugWarning> received;
    ScopedDebugSink sink([&](const DebugWarning& warning) { received.push_back(warning); });

    DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn(
        "src/Loop.cpp", 17, "tamo::Check", L"narrow side", L"Maintainer", L"2020-10-05");

    ASSERT_EQ(received.size(), 1u);
    const DebugWarning& warning = received[0];
    EXPECT_EQ(warning.file, "src/Loop.cpp");
    EXPECT_EQ(warning.line, 17);
    EXPECT_EQ(warning.function, "tamo::Check");
    EXPECT_EQ(warning.message, L"narrow side");
    EXPECT_EQ(warning.maintainer, L"Maintainer");
    EXPECT_EQ(warning.date, L"2020-10-05");
}

TEST(DebugMessageMgrTest, DefaultSinkWritesOneUtf8LineToStderr) {
    ScopedDebugSink defaultSink(nullptr);  // whatever another test installed, use the default

    testing::internal::CaptureStderr();
    Warn("tamo::Narrow", L"窄边小于1mm");
    const std::string written = testing::internal::GetCapturedStderr();

    // The UTF-8 bytes of 窄 边 小 于, spelled out so that the check does not depend on how the
    // compiler encodes narrow literals.
    EXPECT_EQ(written,
              "warning: Loops.cpp:42: tamo::Narrow: "
              "\xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
              "1mm [Maintainer, 2021-03-04]\n");
}

TEST(DebugMessageMgrTest, SetSinkReturnsThePreviousSink) {
    ScopedDebugSink restore(nullptr);
    DebugMessageMgr& manager = DebugMessageMgr::GetDebugMessageMgr();
    int firstCalls = 0;

    DebugMessageMgr::Sink previous = manager.SetSink([&](const DebugWarning&) { ++firstCalls; });
    EXPECT_FALSE(previous) << "the default sink is reported as an empty one";

    DebugMessageMgr::Sink first = manager.SetSink([](const DebugWarning&) {});
    ASSERT_TRUE(first);
    first(DebugWarning{});
    EXPECT_EQ(firstCalls, 1) << "SetSink handed back another function than the one installed";

    EXPECT_TRUE(manager.SetSink(nullptr));
}

TEST(DebugMessageMgrTest, ConcurrentWarningsReachTheSinkEachExactlyOnce) {
    // The sink takes no lock of its own: deliveries are serialised by the manager.
    std::vector<std::wstring> received;
    ScopedDebugSink sink([&](const DebugWarning& warning) { received.push_back(warning.message); });
    constexpr int kThreads = 8;
    constexpr int kWarningsEach = 500;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kWarningsEach; ++i) {
                Warn("worker", std::to_wstring(t) + L":" + std::to_wstring(i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    ASSERT_EQ(received.size(), static_cast<std::size_t>(kThreads * kWarningsEach));
    const std::set<std::wstring> distinct(received.begin(), received.end());
    EXPECT_EQ(distinct.size(), received.size());
}

struct Utf8Case {
    const char* name;
    std::wstring text;
    std::string utf8;
};

std::vector<Utf8Case> Utf8Cases() {
    std::vector<Utf8Case> cases = {
        {"Ascii", L"abc 1mm", "abc 1mm"},
        {"Empty", L"", ""},
        {"LastOneByte", std::wstring(1, wchar_t(0x7F)), "\x7F"},
        {"FirstTwoByte", std::wstring(1, wchar_t(0x80)), "\xC2\x80"},
        {"LastTwoByte", std::wstring(1, wchar_t(0x7FF)), "\xDF\xBF"},
        {"FirstThreeByte", std::wstring(1, wchar_t(0x800)), "\xE0\xA0\x80"},
        {"Chinese", L"窄边", "\xE7\xAA\x84\xE8\xBE\xB9"},
        {"LastBmp", std::wstring(1, wchar_t(0xFFFF)), "\xEF\xBF\xBF"},
    };
    if constexpr (sizeof(wchar_t) == 4) {
        // Code points beyond the basic plane fit one wchar_t here (UTF-32).
        cases.push_back({"FirstNonBmp", std::wstring(1, wchar_t(0x10000)), "\xF0\x90\x80\x80"});
        cases.push_back({"Emoji", std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"});
        cases.push_back({"LastCodePoint", std::wstring(1, wchar_t(0x10FFFF)), "\xF4\x8F\xBF\xBF"});
        cases.push_back({"BeyondUnicode", std::wstring(1, wchar_t(0x110000)), "\xEF\xBF\xBD"});
        cases.push_back({"LoneHighSurrogate", L"a" + std::wstring(1, wchar_t(0xD800)) + L"b",
                         "a\xEF\xBF\xBD"
                         "b"});
        cases.push_back({"LoneLowSurrogate", std::wstring(1, wchar_t(0xDFFF)), "\xEF\xBF\xBD"});
    }
    return cases;
}

class ToUtf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(ToUtf8Test, EncodesTheCodePoints) {
    EXPECT_EQ(ToUtf8(GetParam().text), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, ToUtf8Test, testing::ValuesIn(Utf8Cases()),
                         [](const testing::TestParamInfo<Utf8Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
