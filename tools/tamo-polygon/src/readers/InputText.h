#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/ChunkedInput.h"
#include "io/Piece.h"

namespace tamo::tool::detail {

// The input's bytes from the first one not yet released on, read in pieces as they are asked
// for, and the line and column of any of them. Memory: the bytes between the last released one
// and the furthest one asked for, which the reader keeps to about one piece.
//
// What the lexer asks of every byte and the reader of every token is here, to be inlined; what
// comes once a piece or once a message is in InputText.cpp.
class InputText {
public:
    static constexpr std::size_t kPiece = kPieceBytes;

    explicit InputText(const ChunkedInput& input) : m_input(input) {}
    // Bytes in memory, taken whole.
    explicit InputText(std::string bytes);

    // The byte at `offset` (not released), or -1 past the end.
    int At(std::size_t offset) {
        if (offset - m_base < m_bytes.size()) {
            return static_cast<unsigned char>(m_bytes[offset - m_base]);
        }
        return AtNewPiece(offset);
    }

    // The same for the lexer, which reads the bytes in order: it has then read up to here.
    int Lex(std::size_t offset) {
        m_lexed = offset + 1;
        return At(offset);
    }
    // Whether the lexer's next byte would be past the end.
    bool LexAtEnd(std::size_t offset) {
        if (At(offset) >= 0) {
            return false;
        }
        m_lexerAtEnd = true;
        return true;
    }

    // The end of the token the lexer has just read. A number ends only on the byte after it
    // (which the lexer reads and puts back), or at the end of the input.
    std::size_t LexedTokenEnd(bool number) const {
        return number && !m_lexerAtEnd ? m_lexed - 1 : m_lexed;
    }

    // Forgets the bytes before `offset`, counting their lines first.
    void Release(std::size_t offset) {
        offset = std::min(offset, m_base + m_bytes.size());
        if (offset < m_base + kPiece) {
            return;  // in whole pieces, so that the erase below stays rare
        }
        Count(offset);
        m_bytes.erase(0, offset - m_base);
        m_base = offset;
    }

    // "LINE:COLUMN" of the byte at `offset` (not released; the end of the input is a place too).
    std::string LineAndColumn(std::size_t offset);
    // The line and column of the byte at `offset` (not released), from 1.
    std::pair<std::size_t, std::size_t> Position(std::size_t offset);
    std::size_t LineOf(std::size_t offset) { return Position(offset).first; }

    // Where the first byte stands in a larger text (a record cut from a file): every place is
    // told in that text's lines and columns. By default line 1, column 1.
    void SetOrigin(std::size_t line, std::size_t column) {
        m_originLine = line;
        m_originColumn = column;
    }

    // The offset of the first `byte` at or after `from` (not released), or of the end of the
    // input where there is none; reads pieces as it goes, so memory holds what lies between.
    std::size_t Find(char byte, std::size_t from);

    // The line and column of `offset`, for offsets asked in ascending order (each feature's
    // first byte): counted on from the one asked before, so that every byte is counted once.
    std::pair<std::size_t, std::size_t> PositionOnward(std::size_t offset);

    // The bytes read already from `offset` (not released) on; empty where none is.
    std::string_view Ahead(std::size_t offset) const {
        return offset - m_base < m_bytes.size() ? std::string_view(m_bytes).substr(offset - m_base)
                                                : std::string_view();
    }
    // Reads the next piece; false at the end of the input.
    bool ReadMore() { return ReadPiece(); }

    // Has the lexer go on at `to` once it reaches `from`, as if the bytes between were not
    // there: a feature cut out and read elsewhere. Skipped() is how many it has been spared, so
    // that the lexer's count of bytes read still gives an offset.
    void SkipForLexer(std::size_t from, std::size_t to) {
        m_skipFrom = from;
        m_skipTo = to;
    }
    // Where the lexer is to skip from (kNoSkip where nowhere), and the offset it goes on at,
    // which clears the skip.
    std::size_t SkipFrom() const { return m_skipFrom; }
    std::size_t TakeSkip() {
        m_skipped += m_skipTo - m_skipFrom;
        m_skipFrom = kNoSkip;
        return m_skipTo;
    }
    std::size_t Skipped() const { return m_skipped; }

    // Back to the first byte, for an input that has been rewound.
    void Restart();

private:
    int AtNewPiece(std::size_t offset);
    bool ReadPiece();
    // Counts the lines of the bytes before `offset` (at least m_counted, in the buffer).
    void Count(std::size_t offset);
    // Adds the line feeds in [from, to) (in the buffer) to `line`, the last one's offset to
    // `lastNewline`.
    void CountLines(std::size_t from, std::size_t to, std::size_t& line,
                    long long& lastNewline) const;

    const ChunkedInput& m_input;
    std::vector<char> m_piece;  // what one read gives
    std::string m_bytes;
    std::size_t m_base = 0;  // the offset of m_bytes[0]
    bool m_end = false;
    std::size_t m_counted = 0;     // lines are counted before this offset
    std::size_t m_line = 1;        // of the byte at m_counted
    long long m_lastNewline = -1;  // the offset of the last line feed before m_counted
    std::size_t m_lexed = 0;       // the bytes before this offset the lexer has read
    bool m_lexerAtEnd = false;     // the lexer has found the end of the input
    static constexpr std::size_t kNoSkip = static_cast<std::size_t>(-1);
    std::size_t m_skipFrom = kNoSkip;
    std::size_t m_skipTo = 0;
    std::size_t m_skipped = 0;
    // PositionOnward's count: lines are counted before m_onward.
    std::size_t m_onward = 0;
    std::size_t m_onwardLine = 1;
    long long m_onwardNewline = -1;
    std::size_t m_originLine = 1;
    std::size_t m_originColumn = 1;
};

// Text in memory as an input: `offset` is where the next read starts, and goes back to 0 on a
// rewind. Both must outlive the input.
ChunkedInput TextInput(const std::string& text, std::size_t& offset);

}  // namespace tamo::tool::detail
