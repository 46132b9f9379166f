/*
 * Keeps a window of the input in m_bytes and turns offsets into lines and columns. Offsets count
 * from the first byte of the input, so a byte sits in the buffer at its offset less m_base. Reads
 * past the buffer append pieces until one comes back empty. Two line counts run side by side, one
 * for released bytes and one for PositionOnward, and either can pick up from the other instead of
 * counting bytes again.
 */
#include "readers/InputText.h"

#include <algorithm>
#include <cstring>

namespace tamo::tool::detail {

namespace {

// Static because InputText keeps only a reference to its input, which has to outlive it.
const ChunkedInput& NoMoreInput() {
    static const ChunkedInput none{[](char*, std::size_t) { return std::size_t{0}; }, nullptr};
    return none;
}

}  // namespace

// At its end from the start: asking past it reads no piece (whose buffer would be taken and
// zeroed for every deferred unit's text).
InputText::InputText(std::string bytes)
    : m_input(NoMoreInput()), m_bytes(std::move(bytes)), m_end(true) {}

std::string InputText::LineAndColumn(std::size_t offset) {
    const auto [line, column] = Position(offset);
    return std::to_string(line) + ":" + std::to_string(column);
}

std::pair<std::size_t, std::size_t> InputText::Position(std::size_t offset) {
    At(offset);  // reads up to it where it exists
    // An offset past the end counts just the bytes that exist.
    const std::size_t known = std::min(offset, m_base + m_bytes.size());
    std::size_t line = m_line;
    long long lastNewline = m_lastNewline;
    for (std::size_t i = m_counted; i < known; ++i) {
        if (m_bytes[i - m_base] == '\n') {
            ++line;
            lastNewline = static_cast<long long>(i);
        }
    }
    // With no line feed before it lastNewline is -1, so offset 0 gives column 1; in "ab\ncd"
    // offset 4 gives 4 - 2 = 2.
    auto column = static_cast<std::size_t>(static_cast<long long>(offset) - lastNewline);
    // The origin's column shifts only the first line; later lines start at column 1 in the larger
    // text too.
    if (line == 1) {
        column += m_originColumn - 1;
    }
    return {line + m_originLine - 1, column};
}

std::size_t InputText::Find(char byte, std::size_t from) {
    std::size_t at = from;
    for (;;) {
        if (at - m_base < m_bytes.size()) {
            const std::size_t found = std::string_view(m_bytes).find(byte, at - m_base);
            if (found != std::string_view::npos) {
                return m_base + found;
            }
            // The next pass searches only the bytes the new piece adds.
            at = m_base + m_bytes.size();
        }
        if (!ReadPiece()) {
            return m_base + m_bytes.size();
        }
    }
}

void InputText::CountLines(std::size_t from, std::size_t to, std::size_t& line,
                           long long& lastNewline) const {
    // With memchr: every byte of the input passes here about once.
    const char* const data = m_bytes.data();
    const char* const end = data + (to - m_base);
    for (const char* at = data + (from - m_base); at < end;) {
        const void* const found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (found == nullptr) {
            break;
        }
        at = static_cast<const char*>(found);
        ++line;
        // Kept as an offset in the input, not in the buffer, so it stays right after the front is
        // erased.
        lastNewline = static_cast<long long>(m_base) + (at - data);
        ++at;
    }
}

std::pair<std::size_t, std::size_t> InputText::PositionOnward(std::size_t offset) {
    At(offset);
    // Release may have counted further and erased the bytes after m_onward, so the count goes on
    // from there.
    if (m_onward < m_counted) {
        m_onward = m_counted;
        m_onwardLine = m_line;
        m_onwardNewline = m_lastNewline;
    }
    CountLines(m_onward, offset, m_onwardLine, m_onwardNewline);
    m_onward = offset;
    auto column = static_cast<std::size_t>(static_cast<long long>(offset) - m_onwardNewline);
    if (m_onwardLine == 1) {
        column += m_originColumn - 1;
    }
    return {m_onwardLine + m_originLine - 1, column};
}

// The origin set by SetOrigin stays.
void InputText::Restart() {
    m_skipFrom = kNoSkip;
    m_skipped = 0;
    m_onward = 0;
    m_onwardLine = 1;
    m_onwardNewline = -1;
    m_lexed = 0;
    m_lexerAtEnd = false;
    m_bytes.clear();
    m_base = 0;
    m_end = false;
    m_counted = 0;
    m_line = 1;
    m_lastNewline = -1;
}

int InputText::AtNewPiece(std::size_t offset) {
    // A loop, as a read may give less than a piece and the offset may lie several pieces ahead.
    while (offset >= m_base + m_bytes.size()) {
        if (!ReadPiece()) {
            return -1;
        }
    }
    return static_cast<unsigned char>(m_bytes[offset - m_base]);
}

bool InputText::ReadPiece() {
    if (m_end) {
        return false;
    }
    m_piece.resize(kPiece);
    const std::size_t got = m_input.read(m_piece.data(), kPiece);
    // Appending may move the buffer, so a view from Ahead doesn't outlast this call.
    m_bytes.append(m_piece.data(), got);
    // A short read is not the end, only an empty one is.
    m_end = got == 0;
    return got != 0;
}

void InputText::Count(std::size_t offset) {
    if (m_onward > m_counted && m_onward <= offset) {
        // PositionOnward has counted these already.
        m_counted = m_onward;
        m_line = m_onwardLine;
        m_lastNewline = m_onwardNewline;
    }
    CountLines(m_counted, offset, m_line, m_lastNewline);
    // Never moves back, even for an offset already counted.
    m_counted = std::max(m_counted, offset);
}

ChunkedInput TextInput(const std::string& text, std::size_t& offset) {
    ChunkedInput input;
    input.read = [&text, &offset](char* buffer, std::size_t size) {
        // Gives 0 once the text is used up, which ReadPiece takes as the end; `offset` must not
        // exceed the text's size, or the subtraction wraps.
        const std::size_t n = std::min(size, text.size() - offset);
        std::copy_n(text.data() + offset, n, buffer);
        offset += n;
        return n;
    };
    input.rewind = [&offset] {
        offset = 0;
        return true;
    };
    return input;
}

}  // namespace tamo::tool::detail
