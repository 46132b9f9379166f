#include "BrelDevService/DebugMessageMgr.h"

#include <cstdio>
#include <mutex>
#include <type_traits>

namespace brel {

struct DebugMessageMgr::State {
    std::mutex mutex;  // guards `sink` and serialises deliveries
    Sink sink;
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
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->sink) {
        m_state->sink(warning);
        return;
    }
    const std::string text = FormatLine(warning) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugMessageMgr::Sink DebugMessageMgr::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::swap(m_state->sink, sink);
    return sink;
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
