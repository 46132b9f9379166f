/*
 * Decodes and checks UTF-8 and rewrites text for messages, quoted names and XML. DecodeUtf8 alone
 * judges what is valid: the other walks over code points advance by the length it returns and
 * treat 0 as a single bad byte. PrintableText and XmlText share one such walk and supply only what
 * a valid code point turns into. The input is left as it is, and the results are new strings.
 */
#include "text/Text.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace tamo::tool {

namespace {

// `text` with each valid UTF-8 sequence handed to `put(out, code, bytes)` and each invalid byte
// replaced by U+FFFD.
template <class Put>
std::string Recoded(const std::string& text, Put put) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        if (length == 0) {
            // The UTF-8 form of U+FFFD. Just one byte is skipped, so that a valid character right
            // after a cut-short sequence survives: the bytes E2 41 give U+FFFD and then "A".
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        put(out, code, std::string_view(text).substr(i, length));
        i += length;
    }
    return out;
}

// Code points that end a line or reorder the text around them on a terminal (see PrintableText).
bool BreaksTheLine(unsigned int code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::size_t DecodeUtf8(const std::string& text, std::size_t i, unsigned int& code) {
    // Unsigned, as the range tests below would fail on negative chars.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // Leads 0x80-0xC1 and 0xF5-0xFF reach the last branch: they are continuation bytes, the starts
    // of two-byte overlong forms, or values beyond U+10FFFF. Callers must test the length before
    // they use `code`, which a failure may leave unset or half built.
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which reads all the continuation bytes without a bounds check of
    // its own.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits. For E2 82 AC `code` goes from 0x2 to 0x82 to
        // 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // A code point has to need the length it was written in: E0 80 80 decodes to 0 and is refused.
    // Two-byte forms need no test here, since the lead range already excludes their overlong ones.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return (overlong || surrogate || code > 0x10FFFF) ? 0 : length;
}

void AppendUtf8(unsigned int code, std::string& out) {
    // The ranges mirror the lengths DecodeUtf8 reads: U+00E9 becomes C3 A9. Nothing is checked, so
    // a surrogate would be written as three bytes that DecodeUtf8 rejects.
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

// Stops at the first invalid sequence; an empty text is valid.
bool IsValidUtf8(const std::string& text) {
    unsigned int code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = DecodeUtf8(text, i, code);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string ValidUtf8(const std::string& text) {
    if (IsValidUtf8(text)) {
        return text;
    }
    std::string valid;
    // Each replaced byte grows the text by two, so the extra 8 covers four of them before the
    // string has to grow.
    valid.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(text, i, length);
            i += length;
        }
    }
    return valid;
}

std::string PrintableText(const std::string& text) {
    return Recoded(text, [](std::string& out, unsigned int code, std::string_view bytes) {
        if (BreaksTheLine(code)) {
            // Room for a backslash, 'u', four digits and the terminator. Four digits are enough
            // because BreaksTheLine accepts nothing above U+2069.
            std::array<char, 8> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04X", code);
            out += escape.data();
        } else {
            out += bytes;
        }
    });
}

std::string QuotedName(const std::string& name) {
    // Quotes and backslashes first, so that the escapes PrintableText adds stay single.
    std::string escaped;
    escaped.reserve(name.size());
    // Going byte by byte cannot split a character, since every byte of a multi-byte UTF-8 sequence
    // is 0x80 or above and so never equals a quote or a backslash.
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return "\"" + PrintableText(escaped) + "\"";
}

std::string XmlText(const std::string& text) {
    // Each code point is replaced once and the output is not scanned again, so "&lt;" in the input
    // becomes "&amp;lt;" and reads back as it was.
    return Recoded(text, [](std::string& out, unsigned int code, std::string_view bytes) {
        switch (code) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // As references, so that an attribute value keeps them (a parser turns the bytes
            // into spaces there, and a CR into a line feed everywhere).
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                // Tab, line feed and carriage return are handled above, so the first test catches
                // only the other C0 controls.
                if (code < 0x20 || code == 0xFFFE || code == 0xFFFF) {
                    out += "\xEF\xBF\xBD";  // no XML 1.0 character, not even as a reference
                } else {
                    out += bytes;
                }
        }
    });
}

}  // namespace tamo::tool
