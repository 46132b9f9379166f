#include "BrelDevService/DebugMessageMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <stdexcept>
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

// Runs `scenario` on a thread of its own and ends the whole test program with a failure if it
// has not returned within the limit: a deadlocked scenario can neither be joined nor cleaned
// up, and its sink is still installed.
template <typename Scenario>
void RunWithinTimeLimit(Scenario scenario) {
    std::packaged_task<void()> task(std::move(scenario));
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        std::fprintf(stderr, "scenario still running after 60 s: deadlock\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    done.get();  // passes on an exception or a failed ASSERT's early return
}

// The ways a host's sink calls back into the manager while a delivery runs.
enum class CallBack { kWarns, kInstallsAnotherSink, kRemovesItself };

struct ReentrantCase {
    const char* name;
    CallBack callBack;
    int threads;
};

const ReentrantCase kReentrantCases[] = {
    {"WarnsOnOneThread", CallBack::kWarns, 1},
    {"WarnsOnEightThreads", CallBack::kWarns, 8},
    {"InstallsAnotherSinkOnOneThread", CallBack::kInstallsAnotherSink, 1},
    {"InstallsAnotherSinkOnEightThreads", CallBack::kInstallsAnotherSink, 8},
    {"RemovesItselfOnOneThread", CallBack::kRemovesItself, 1},
    {"RemovesItselfOnEightThreads", CallBack::kRemovesItself, 8},
};

class ReentrantSinkTest : public testing::TestWithParam<ReentrantCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, ReentrantSinkTest, testing::ValuesIn(kReentrantCases),
                         [](const testing::TestParamInfo<ReentrantCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(ReentrantSinkTest, SinkThatCallsBackCompletes) {
    const ReentrantCase& row = GetParam();
    constexpr int kWarningsEach = 200;
    ScopedDebugSink restore(nullptr);
    DebugMessageMgr& manager = DebugMessageMgr::GetDebugMessageMgr();

    // Counted without atomics on purpose: each sink's deliveries are serialised, so tsan
    // reports a race here if two of them ever overlap.
    int outerCalls = 0;
    int nestedCalls = 0;
    int otherSinkCalls = 0;
    // Each sink is installed once and put back by its handle: installing a lambda itself again
    // would make a new sink each time, whose deliveries are not serialised with the old one's.
    manager.SetSink([&](const DebugWarning&) { ++otherSinkCalls; });
    const DebugMessageMgr::Sink otherSink = manager.SetSink(nullptr);
    const DebugMessageMgr::Sink outerLambda = [&](const DebugWarning& warning) {
        if (warning.function == "nested") {
            ++nestedCalls;
            return;
        }
        ++outerCalls;
        switch (row.callBack) {
            case CallBack::kWarns:
                Warn("nested", L"sent from inside a delivery");
                break;
            case CallBack::kInstallsAnotherSink:
                manager.SetSink(otherSink);
                break;
            case CallBack::kRemovesItself:
                manager.SetSink(nullptr);
                break;
        }
    };

    manager.SetSink(outerLambda);
    const DebugMessageMgr::Sink outerSink = manager.SetSink(nullptr);

    RunWithinTimeLimit([&] {
        std::vector<std::thread> threads;
        std::atomic<int> warningsSent{0};
        // Installed before any thread warns, so that every warning reaches it however the
        // threads are scheduled.
        if (row.callBack == CallBack::kWarns) {
            manager.SetSink(outerSink);
        }
        for (int t = 0; t < row.threads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kWarningsEach; ++i) {
                    if (row.callBack != CallBack::kWarns) {
                        manager.SetSink(outerSink);  // put back what the last delivery replaced
                    }
                    Warn("outer", L"first");
                    ++warningsSent;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        manager.SetSink(nullptr);
        EXPECT_EQ(warningsSent.load(), row.threads * kWarningsEach);
    });

    const int sent = row.threads * kWarningsEach;
    switch (row.callBack) {
        case CallBack::kWarns:
            // Every warning reached the sink and sent one more, which came back to it.
            EXPECT_EQ(outerCalls, sent);
            EXPECT_EQ(nestedCalls, sent);
            break;
        case CallBack::kInstallsAnotherSink:
        case CallBack::kRemovesItself:
            // Each warning went to exactly one of the outer sink, the other sink or stderr.
            EXPECT_GT(outerCalls, 0);
            EXPECT_LE(outerCalls + otherSinkCalls, sent);
            EXPECT_EQ(nestedCalls, 0);
            break;
    }
    if (row.threads == 1 && row.callBack != CallBack::kWarns) {
        // Alone, each warning finds the outer sink that was put back just before it.
        EXPECT_EQ(outerCalls, sent);
        EXPECT_EQ(otherSinkCalls, 0);
    }
}

// How a sink swapped in and out by other threads sends on the warning it received.
enum class SendsOn { kWarnsAgain, kWarnsAgainAndSwaps, kCallsTheOtherSink };

struct SwappedCase {
    const char* name;
    SendsOn sendsOn;
};

const SwappedCase kSwappedCases[] = {
    {"WarnsAgain", SendsOn::kWarnsAgain},
    {"WarnsAgainAndInstallsTheOther", SendsOn::kWarnsAgainAndSwaps},
    {"CallsTheOtherSinksHandle", SendsOn::kCallsTheOtherSink},
};

class SwappedReentrantSinksTest : public testing::TestWithParam<SwappedCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, SwappedReentrantSinksTest, testing::ValuesIn(kSwappedCases),
                         [](const testing::TestParamInfo<SwappedCase>& info) {
                             return std::string(info.param.name);
                         });

// Per thread: follow-up warnings this thread sent from inside a sink, and those delivered on it.
thread_local int t_followUpsSent = 0;
thread_local int t_followUpsDelivered = 0;

// Two sinks that each send one follow-up for every warning, while some threads swap them: one
// thread's sink sends to the other sink just as another thread's does the reverse.
TEST_P(SwappedReentrantSinksTest, NeitherDeadlocksNorLosesAWarning) {
    const SendsOn sendsOn = GetParam().sendsOn;
    constexpr int kThreads = 16;
    constexpr int kSwappers = 4;
    constexpr int kWarningsEach = 300;
    ScopedDebugSink restore(nullptr);
    DebugMessageMgr& manager = DebugMessageMgr::GetDebugMessageMgr();

    // Counted without atomics: each sink's deliveries are serialised (tsan checks it).
    struct Counts {
        int first = 0;
        int followUps = 0;
    };
    Counts counts[2];
    DebugMessageMgr::Sink handles[2];
    for (int s = 0; s < 2; ++s) {
        manager.SetSink([&, s](const DebugWarning& warning) {
            if (warning.function == "follow-up") {
                ++counts[s].followUps;
                ++t_followUpsDelivered;
                return;
            }
            ++counts[s].first;
            ++t_followUpsSent;
            if (sendsOn == SendsOn::kCallsTheOtherSink) {
                DebugWarning followUp = warning;
                followUp.function = "follow-up";
                handles[1 - s](followUp);
                return;
            }
            Warn("follow-up", L"sent from inside a delivery");
            if (sendsOn == SendsOn::kWarnsAgainAndSwaps) {
                manager.SetSink(handles[1 - s]);
            }
        });
        handles[s] = manager.SetSink(nullptr);
    }

    std::atomic<int> followUpsNotBackInTime{0};
    RunWithinTimeLimit([&] {
        manager.SetSink(handles[0]);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, swaps = t < kSwappers] {
                for (int i = 0; i < kWarningsEach; ++i) {
                    if (swaps) {
                        manager.SetSink(handles[i % 2]);
                    }
                    Warn("first", L"sent by a thread");
                    // Each follow-up comes back on the thread that sent it, before its call
                    // returns.
                    if (t_followUpsDelivered != t_followUpsSent) {
                        ++followUpsNotBackInTime;
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        manager.SetSink(nullptr);
    });

    // Every warning reached exactly one of the two sinks and sent one follow-up, which did too.
    const int sent = kThreads * kWarningsEach;
    EXPECT_EQ(counts[0].first + counts[1].first, sent);
    EXPECT_EQ(counts[0].followUps + counts[1].followUps, sent);
    EXPECT_EQ(followUpsNotBackInTime.load(), 0);
}

// A sink that sends to a sink another thread is running does not wait for it: the warning is
// delivered on the sending thread once its sinks have returned, and what that delivery throws
// passes to the outermost caller.
TEST(DebugMessageMgrTest, WarningToASinkBusyElsewhereIsDeliveredOnceTheSenderReturns) {
    ScopedDebugSink restore(nullptr);
    DebugMessageMgr& manager = DebugMessageMgr::GetDebugMessageMgr();
    std::promise<void> busyStarted;
    std::promise<void> senderDone;
    std::shared_future<void> senderDoneSeen = senderDone.get_future().share();
    bool senderReturned = false;
    bool senderReturnedFirst = false;
    std::thread::id deliveredOn;
    manager.SetSink([&](const DebugWarning& warning) {
        if (warning.function == "hold") {
            busyStarted.set_value();
            senderDoneSeen.wait();
            return;
        }
        senderReturnedFirst = senderReturned;
        deliveredOn = std::this_thread::get_id();
        throw std::runtime_error("refused");
    });
    const DebugMessageMgr::Sink busy = manager.SetSink(nullptr);
    DebugWarning hold;
    hold.function = "hold";
    std::thread holder([&] { busy(hold); });
    busyStarted.get_future().wait();

    manager.SetSink([&](const DebugWarning&) {
        busy(DebugWarning{});
        senderReturned = true;
        senderDone.set_value();
    });
    RunWithinTimeLimit([&] {
        EXPECT_THROW(Warn("first", L"sent by the test"), std::runtime_error);
        EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    });
    holder.join();
    EXPECT_TRUE(senderReturnedFirst);
}

TEST(DebugMessageMgrTest, ReturnedSinkIsTheInstalledOneNotACopy) {
    ScopedDebugSink restore(nullptr);
    DebugMessageMgr& manager = DebugMessageMgr::GetDebugMessageMgr();
    int calls = 0;
    // A sink with state of its own: a copy would count apart from the original.
    manager.SetSink([&calls, own = 0](const DebugWarning&) mutable { calls = ++own; });
    Warn("first", L"one");
    DebugMessageMgr::Sink previous = manager.SetSink(nullptr);
    previous(DebugWarning{});
    manager.SetSink(previous);
    Warn("third", L"three");
    EXPECT_EQ(calls, 3);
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
