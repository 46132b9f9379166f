/*
 * Measures, cuts and wraps UTF-8 text by terminal columns instead of bytes. Measuring and cutting
 * step through the text with the same helper, which moves on by at least one byte even at invalid
 * input, so their loops end and agree on every width. Wrapping splits at space bytes and measures
 * whole words.
 */
#include "text/DisplayWidth.h"

#include "text/Text.h"

namespace tamo::tool {

namespace {

std::size_t CodeWidth(unsigned int code) {
    // The zero-width ranges are combining marks, zero-width space and joiners, and variation
    // selectors. Control characters would count as one column, hence the need for printable text.
    if ((code >= 0x0300 && code <= 0x036F) || (code >= 0x200B && code <= 0x200D) ||
        (code >= 0xFE00 && code <= 0xFE0F)) {
        return 0;
    }
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1FAFF) ||
                      (code >= 0x20000 && code <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The next code point's length in bytes (1 for a byte that is no valid UTF-8) and width.
std::size_t Next(const std::string& text, std::size_t i, std::size_t& width) {
    unsigned int code = 0;
    const std::size_t length = DecodeUtf8(text, i, code);
    // After a failed decode `code` may hold a partial value, so it is not looked at. One column is
    // also the width of U+FFFD.
    width = length == 0 ? 1 : CodeWidth(code);
    return length == 0 ? 1 : length;
}

}  // namespace

std::size_t DisplayWidth(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = 0;
        i += Next(text, i, width);
        columns += width;
    }
    return columns;
}

std::string FitToColumns(const std::string& text, std::size_t columns) {
    if (DisplayWidth(text) <= columns) {
        return text;
    }
    std::string cut;
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = 0;
        const std::size_t length = Next(text, i, width);
        // The 1 keeps a column free for the "~". "abcdef" in 4 columns gives "abc~": 'c' makes
        // 2+1+1 = 4, 'd' would make 5. A wide character that does not fit can leave the result a
        // column short.
        if (used + width + 1 > columns) {
            break;
        }
        cut.append(text, i, length);
        used += width;
        i += length;
    }
    return columns == 0 ? std::string() : cut + "~";
}

std::string WrappedLines(const std::string& text, std::size_t indent, std::size_t columns) {
    std::string out;
    std::string line(indent, ' ');
    std::size_t width = indent;
    bool empty = true;
    std::size_t start = 0;
    // `<=` lets an empty text through once, giving a line of just the indent. Two spaces in a row
    // yield an empty word, which keeps both spaces unless the line breaks there.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        const std::size_t wordWidth = DisplayWidth(word);
        // With indent 2 and 8 columns, "aa bbb cc" fills the first line exactly (4+1+3 = 8), and
        // "cc" goes to a second one indented by 4. The `empty` test keeps an overlong first word
        // from leaving a blank line before it.
        if (!empty && width + 1 + wordWidth > columns) {
            out += line + '\n';
            line.assign(indent + 2, ' ');
            width = indent + 2;
            empty = true;
        }
        if (!empty) {
            line += ' ';
            ++width;
        }
        line += word;
        width += wordWidth;
        empty = false;
        start = end + 1;
    }
    return out + line + '\n';
}

}  // namespace tamo::tool
