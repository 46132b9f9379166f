/*
 * Finds the bracket that closes an array or object with a table-driven scan over input that
 * arrives in pieces. One table classifies bytes outside strings and one inside them, and an
 * unescaped quote switches between the two. The position, the depth and the string state live
 * outside the loop over pieces, so a string or an escape cut in two by the end of a piece carries
 * on in the next.
 */
#include "readers/ValueEnd.h"

#include <array>
#include <string_view>

namespace tamo::tool::detail {

namespace {

// What each byte is to the scan outside strings (anything else is passed over) and inside them.
enum : unsigned char { kPlain, kQuote, kOpen, kClose, kEscape, kControl };

constexpr std::array<unsigned char, 256> OutsideClasses() {
    std::array<unsigned char, 256> classes{};
    classes['"'] = kQuote;
    classes['['] = kOpen;
    classes['{'] = kOpen;
    classes[']'] = kClose;
    classes['}'] = kClose;
    return classes;
}

constexpr std::array<unsigned char, 256> InsideClasses() {
    std::array<unsigned char, 256> classes{};
    for (std::size_t c = 0; c < 0x20; ++c) {
        classes[c] = kControl;
    }
    classes['"'] = kQuote;
    classes['\\'] = kEscape;
    return classes;
}

constexpr std::array<unsigned char, 256> kOutside = OutsideClasses();
constexpr std::array<unsigned char, 256> kInside = InsideClasses();

}  // namespace

std::size_t FindValueEnd(InputText& text, std::size_t from, char open, std::size_t limit) {
    const char close = open == '[' ? ']' : '}';
    // Counts only brackets opened after `from`, so a closing one at depth 0 ends the value itself.
    // For '[' and the text `1,[2]]` from offset 0, the depth is 1 after offset 2, 0 after offset
    // 4, and 5 is returned.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    std::size_t at = from;
    for (;;) {
        const std::string_view ahead = text.Ahead(at);
        // `at` stays put while more is read, so no byte is skipped or scanned twice.
        if (ahead.empty()) {
            if (!text.ReadMore()) {
                return kNoValueEnd;
            }
            continue;
        }
        // The bytes index the tables, and a plain char of 0x80 or above may be negative.
        const auto* const bytes = reinterpret_cast<const unsigned char*>(ahead.data());
        const std::size_t size = ahead.size();
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned char c = bytes[i];
            if (inString) {
                // The byte after a backslash is passed over without a lookup: `\"` does not end
                // the string, and the second backslash of `\\` starts no new escape.
                if (escaped) {
                    escaped = false;
                    continue;
                }
                switch (kInside[c]) {
                    case kQuote:
                        inString = false;
                        break;
                    case kEscape:
                        escaped = true;
                        break;
                    case kControl:
                        return kNoValueEnd;
                    default:
                        break;
                }
                continue;
            }
            switch (kOutside[c]) {
                case kQuote:
                    inString = true;
                    break;
                case kOpen:
                    ++depth;
                    break;
                case kClose:
                    if (depth == 0) {
                        // Only this last bracket is checked for its kind; inner ones are merely
                        // counted.
                        return static_cast<char>(c) == close ? at + i : kNoValueEnd;
                    }
                    --depth;
                    break;
                default:
                    break;
            }
        }
        at += size;
        if (at - from > limit) {
            return kNoValueEnd;
        }
    }
}

}  // namespace tamo::tool::detail
