#pragma once

#include <functional>
#include <string>

#include "BrelDevService/BrelDevService_export.h"

namespace brel {

/// One diagnostic warning, as sent to DebugMessageMgr::ShowDebugWarn.
struct DebugWarning {
    std::string file;         ///< source file of the check, as its build recorded it
    int line = 0;             ///< line of the check in that file
    std::string function;     ///< qualified name of the function that checked
    std::wstring message;     ///< what failed
    std::wstring maintainer;  ///< who looks after the check
    std::wstring date;        ///< date stamp of the check, as written there
};

/// The platform's diagnostics service: one process-wide manager that receives warnings.
///
/// By default each warning is written as one UTF-8 line to stderr:
///   `warning: FILE:LINE: FUNCTION: MESSAGE [MAINTAINER, DATE]`
/// A host or a test may install its own sink instead, to capture or to silence warnings.
///
/// Thread safety: ShowDebugWarn and SetSink may be called from any number of threads at once.
/// - Deliveries to one sink are serialised: a sink never runs on two threads at the same time,
///   so it needs no lock of its own. Warnings sent to the default stderr line are not serialised
///   beyond the one write each line is.
/// - No lock of the manager's is held while a sink runs, so a sink may call back: a warning it
///   sends is delivered to the sink installed then, on the same thread. It may also install
///   another sink or remove itself: the change applies to deliveries that start afterwards, and
///   a sink stays alive until every delivery that runs it has returned.
/// - A warning sent from inside a sink (by ShowDebugWarn or by calling a handle SetSink gave
///   back) is delivered before that call returns when its sink is free or already running on
///   this thread (to itself, re-entrantly; a sink that always warns recurses without end). When
///   another thread is running its sink at that moment, it is deferred instead, since waiting
///   there could deadlock: it is delivered on this thread once every sink running on it has
///   returned, before the outermost delivery on this thread (the ShowDebugWarn or handle call
///   that no sink made) returns. Warnings this thread sends to one sink reach it in the
///   order sent.
/// - A sink that waits for another thread which sends a warning to the same sink deadlocks.
///
/// An exception thrown by a sink passes to the caller of ShowDebugWarn, or of the handle. One
/// thrown by a deferred delivery passes to the caller of the outermost delivery, once every
/// deferred warning has been delivered; if several throw (the outermost sink's included), the
/// first passes on and the others are dropped.
class BREL_DEVSERVICE_API DebugMessageMgr {
public:
    /// Receives each warning delivered while it is installed.
    using Sink = std::function<void(const DebugWarning&)>;

    /// The process-wide manager; it lives until the process ends.
    static DebugMessageMgr& GetDebugMessageMgr();

    /// Sends the warning made of these fields (see DebugWarning) to the installed sink, or writes
    /// its stderr line (FormatLine) where none is installed.
    void ShowDebugWarn(const std::string& file, int line, const std::string& function,
                       const std::wstring& message, const std::wstring& maintainer,
                       const std::wstring& date) const;

    /// Installs `sink` (an empty one restores the stderr line); returns the previous sink, empty
    /// when it was the default. What is returned is a handle to the installed sink, not a copy:
    /// calling it delivers to that same sink under its serialisation, and installing it again
    /// puts back that same sink, with whatever state it has kept.
    Sink SetSink(Sink sink);

    /// The stderr line for `warning`, without the newline, as UTF-8.
    static std::string FormatLine(const DebugWarning& warning);

    DebugMessageMgr(const DebugMessageMgr&) = delete;
    DebugMessageMgr& operator=(const DebugMessageMgr&) = delete;

private:
    DebugMessageMgr();
    ~DebugMessageMgr();
    struct State;
    State* m_state;
};

/// UTF-8 form of a wide string: UTF-16 where wchar_t has 16 bits (Windows), UTF-32 elsewhere.
/// Unpaired surrogates and values beyond U+10FFFF become U+FFFD.
BREL_DEVSERVICE_API std::string ToUtf8(const std::wstring& text);

/// Installs a sink for the lifetime of the scope and puts the previous one back afterwards.
class ScopedDebugSink {
public:
    /// Installs `sink` (an empty one restores the stderr line) and keeps the previous one.
    explicit ScopedDebugSink(DebugMessageMgr::Sink sink)
        : m_previous(DebugMessageMgr::GetDebugMessageMgr().SetSink(std::move(sink))) {}
    /// Puts the previous sink back.
    ~ScopedDebugSink() { DebugMessageMgr::GetDebugMessageMgr().SetSink(std::move(m_previous)); }
    ScopedDebugSink(const ScopedDebugSink&) = delete;
    ScopedDebugSink& operator=(const ScopedDebugSink&) = delete;

private:
    DebugMessageMgr::Sink m_previous;
};

}  // namespace brel
