/*
 * Sorts the first bytes of an input into binary, ASCII or no drawing, and matches layer names
 * against wildcard patterns. The two functions share no state and work on the strings alone, so
 * they can be called in any order.
 */
#include <string>

#include "readers/DxfGroups.h"
#include "readers/DxfReader.h"
#include "text/Text.h"

// What tells a drawing from other inputs, and which layers a pattern takes: the reader's
// functions that read no drawing.
namespace tamo::tool {

using dxf::Trimmed;

DxfKind DetectDxf(const std::string& head) {
    static const std::string kBinary = "AutoCAD Binary DXF";
    if (head.compare(0, kBinary.size(), kBinary) == 0) {
        return DxfKind::kBinary;
    }
    // A byte order mark and blank lines may precede the first group; the binary signature above
    // must stand at the very start.
    std::size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < head.size() &&
           (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) {
        ++i;
    }
    const auto lineEnd = [&](std::size_t from) {
        const auto end = head.find('\n', from);
        return end == std::string::npos ? head.size() : end;
    };
    const std::size_t codeEnd = lineEnd(i);
    std::string code = head.substr(i, codeEnd - i);
    if (!code.empty() && code.back() == '\r') {
        code.pop_back();
    }
    code = Trimmed(code);
    // Without a line end after the code there is no value line to judge; past this test codeEnd +
    // 1 is a valid start for substr.
    if (codeEnd >= head.size()) {
        return DxfKind::kNone;
    }
    std::string value = head.substr(codeEnd + 1, lineEnd(codeEnd + 1) - codeEnd - 1);
    if (!value.empty() && value.back() == '\r') {
        value.pop_back();
    }
    // Group 999 is a comment, so its value may be any text; code 0 counts only with SECTION.
    if (code == "999" || (code == "0" && Trimmed(value) == "SECTION")) {
        return DxfKind::kAscii;
    }
    return DxfKind::kNone;
}

bool LayerMatches(const std::string& pattern, const std::string& layer) {
    // Backtracking over the last `*` only: linear in practice, quadratic at worst.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const auto next = [](const std::string& text, std::size_t i) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        return i + (length == 0 ? 1 : length);
    };
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string::npos, starT = 0;
    while (t < layer.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t = next(layer, t);
        } else if (p < pattern.size() && upper(pattern[p]) == upper(layer[t])) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // Lets the last star take one more character and tries again: for A*C on abcbc, the C
            // met at index 2 leaves text over, so the star grows until C meets the final c.
            p = starP;
            starT = next(layer, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace tamo::tool
