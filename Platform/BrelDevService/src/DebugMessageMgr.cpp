#include "BrelDevService/DebugMessageMgr.h"

#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace brel {

namespace {

// An installed sink with the lock that serialises its deliveries. Held by shared_ptr: the
// manager's slot, each delivery in progress or deferred and each handle that SetSink gave back
// share it, so a sink that removes or replaces itself stays alive until the delivery that runs
// it returns.
struct InstalledSink {
    explicit InstalledSink(DebugMessageMgr::Sink sink) : sink(std::move(sink)) {}
    std::mutex delivery;  // held by the thread running the sink, across its re-entrant deliveries
    const DebugMessageMgr::Sink sink;
};

// A warning sent from inside a delivery to a sink that another thread was running at the time.
struct DeferredWarning {
    std::shared_ptr<InstalledSink> installed;
    DebugWarning warning;
};

// One delivery running on this thread. They form a stack through `outer`, the innermost in
// t_running; the deferred warnings are kept by the outermost one. Only plain pointers are kept
// per thread, so that a warning sent while the thread's other locals are torn down still works.
struct RunningDelivery {
    const InstalledSink* sink;
    const RunningDelivery* outer;
    std::deque<DeferredWarning>* deferred;
};

thread_local const RunningDelivery* t_running = nullptr;

// Runs `installed` on this thread, which holds its lock already, as one more running delivery.
void RunSink(const InstalledSink& installed, const DebugWarning& warning,
             std::deque<DeferredWarning>& deferred) {
    const RunningDelivery delivery{&installed, t_running, &deferred};
    t_running = &delivery;
    struct Pop {
        const RunningDelivery* outer;
        ~Pop() { t_running = outer; }
    } const pop{delivery.outer};
    installed.sink(warning);
}

bool RunsOnThisThread(const InstalledSink& installed) {
    for (const RunningDelivery* delivery = t_running; delivery; delivery = delivery->outer) {
        if (delivery->sink == &installed) {
            return true;
        }
    }
    return false;
}

bool IsDeferred(const InstalledSink& installed, const std::deque<DeferredWarning>& deferred) {
    for (const DeferredWarning& waiting : deferred) {
        if (waiting.installed.get() == &installed) {
            return true;
        }
    }
    return false;
}

// A delivery that starts inside another one never waits for a sink's lock: this thread holds
// the lock of each sink it runs, so waiting for one that another thread runs could close a
// cycle (that thread's sink sending to one of ours). Such a warning waits in the outermost
// delivery's queue instead, and so does any later one to the same sink, to keep their order.
void DeliverNested(std::shared_ptr<InstalledSink> installed, const DebugWarning& warning) {
    std::deque<DeferredWarning>& deferred = *t_running->deferred;
    if (RunsOnThisThread(*installed)) {
        RunSink(*installed, warning, deferred);
        return;
    }
    if (!IsDeferred(*installed, deferred)) {
        std::unique_lock<std::mutex> serialised(installed->delivery, std::try_to_lock);
        if (serialised.owns_lock()) {
            RunSink(*installed, warning, deferred);
            return;
        }
    }
    deferred.push_back(DeferredWarning{std::move(installed), warning});
}

// The outermost delivery on this thread holds no sink's lock, so it may wait for one. It then
// delivers the warnings deferred meanwhile, in the order they were sent, each again outermost.
void DeliverOutermost(const std::shared_ptr<InstalledSink>& installed,
                      const DebugWarning& warning) {
    std::deque<DeferredWarning> deferred;
    std::exception_ptr firstFailure;
    const auto run = [&](InstalledSink& sink, const DebugWarning& sent) {
        try {
            const std::lock_guard<std::mutex> serialised(sink.delivery);
            RunSink(sink, sent, deferred);
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    };
    run(*installed, warning);
    while (!deferred.empty()) {
        const DeferredWarning next = std::move(deferred.front());
        deferred.pop_front();
        run(*next.installed, next.warning);
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

void Deliver(std::shared_ptr<InstalledSink> installed, const DebugWarning& warning) {
    if (t_running) {
        DeliverNested(std::move(installed), warning);
    } else {
        DeliverOutermost(installed, warning);
    }
}

// What SetSink hands back: a handle to the installed sink rather than a copy of it, so that
// putting it back reinstalls the very same object (its state and its lock), as ScopedDebugSink
// does. Calling it is a delivery to that sink like any other.
struct InstalledSinkHandle {
    std::shared_ptr<InstalledSink> installed;

    void operator()(const DebugWarning& warning) const { Deliver(installed, warning); }
};

}  // namespace

struct DebugMessageMgr::State {
    std::mutex slot;  // guards `installed` only; never held while a sink runs
    std::shared_ptr<InstalledSink> installed;
};

DebugMessageMgr::DebugMessageMgr() : m_state(new State) {}

// The manager is never destroyed (see GetDebugMessageMgr), so warnings sent while static objects
// of other modules are torn down still find it.
DebugMessageMgr::~DebugMessageMgr() {
    delete m_state;
}

DebugMessageMgr& DebugMessageMgr::GetDebugMessageMgr() {
    static DebugMessageMgr* const manager = new DebugMessageMgr;
    return *manager;
}

void DebugMessageMgr::ShowDebugWarn(const std::string& file, int line, const std::string& function,
                                    const std::wstring& message, const std::wstring& maintainer,
                                    const std::wstring& date) const {
    const DebugWarning warning{file, line, function, message, maintainer, date};
    std::shared_ptr<InstalledSink> installed;
    {
        const std::lock_guard<std::mutex> lock(m_state->slot);
        installed = m_state->installed;
    }
    if (installed) {
        Deliver(std::move(installed), warning);
        return;
    }
    // One fwrite per line: stdio locks the stream for the call, so lines from several threads
    // never interleave.
    const std::string text = FormatLine(warning) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugMessageMgr::Sink DebugMessageMgr::SetSink(Sink sink) {
    std::shared_ptr<InstalledSink> next;
    if (const InstalledSinkHandle* handle = sink.target<InstalledSinkHandle>()) {
        next = handle->installed;
    } else if (sink) {
        next = std::make_shared<InstalledSink>(std::move(sink));
    }
    {
        const std::lock_guard<std::mutex> lock(m_state->slot);
        std::swap(m_state->installed, next);
    }
    if (!next) {
        return Sink();
    }
    return InstalledSinkHandle{std::move(next)};
}

std::string DebugMessageMgr::FormatLine(const DebugWarning& warning) {
    return "warning: " + warning.file + ":" + std::to_string(warning.line) + ": " +
           warning.function + ": " + ToUtf8(warning.message) + " [" + ToUtf8(warning.maintainer) +
           ", " + ToUtf8(warning.date) + "]";
}

namespace {

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDBFF;
}
bool IsLowSurrogate(char32_t code) {
    return code >= 0xDC00 && code <= 0xDFFF;
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Through the unsigned type of the same width, so that a 16-bit unit never sign-extends.
        using Unit = std::conditional_t<sizeof(wchar_t) == 2, char16_t, char32_t>;
        char32_t code = static_cast<Unit>(text[i]);
        if (IsHighSurrogate(code) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<Unit>(text[i + 1]))) {
            const char32_t low = static_cast<Unit>(text[++i]);
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (IsHighSurrogate(code) || IsLowSurrogate(code) || code > 0x10FFFF) {
            code = kReplacement;
        }
        AppendUtf8(out, code);
    }
    return out;
}

}  // namespace brel
