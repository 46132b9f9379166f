/*
 * Turns the header's version and code page name into a decoding mode, then brings group values to
 * UTF-8 by it. Settle picks the mode and drops what was derived from an earlier one; Decode
 * converts bytes first and "\U+" escapes second. The converter is made by Open only when a value
 * needs it. Replacements made on the way set flags, from which Note words its line.
 */
#include "readers/DxfCodePage.h"

#include <cstddef>
#include <cstdlib>
#include <utility>

#include "readers/DxfGroups.h"
#include "text/Text.h"

namespace tamo::tool::dxf {

namespace {

const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool IsDigits(const std::string& text) {
    // Empty text does not count as digits, so a bare "ANSI_" yields no number.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The text after `prefix` where `name` starts with it and the rest is digits; empty otherwise.
std::string NumberAfter(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    const std::string rest = name.substr(prefix.size());
    return IsDigits(rest) ? rest : std::string();
}

// The code point of "\U+XXXX" at text[i], or -1 where none starts there.
long EscapeAt(const std::string& text, std::size_t i) {
    // i may equal text.size(), as after a high surrogate that ends the text: compare then sees an
    // empty piece and finds no match. A larger i would make it throw.
    if (text.compare(i, 3, "\\U+") != 0 || i + 7 > text.size()) {
        return -1;
    }
    long code = 0;
    for (std::size_t k = i + 3; k < i + 7; ++k) {
        const char c = text[k];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) {
            return -1;
        }
        code = code * 16 + digit;
    }
    return code;
}

}  // namespace

int CodePageNumber(const std::string& dwgcodepage) {
    const std::string name = ToUpperAscii(Trimmed(dwgcodepage));
    const auto number = [](const std::string& digits) {
        // At most five digits reach atoi, whose behaviour is undefined for values an int cannot
        // hold.
        return digits.empty() || digits.size() > 5 ? 0 : std::atoi(digits.c_str());
    };
    if (const int n = number(NumberAfter(name, "ANSI_")); n > 0) {
        return n;
    }
    if (const int n = number(NumberAfter(name, "DOS")); n > 0) {
        return n;
    }
    // Parts 1 to 16 are taken: ISO8859-1 gives 28591 and ISO8859-15 gives 28605.
    if (const int n = number(NumberAfter(name, "ISO8859-")); n > 0 && n < 17) {
        return 28590 + n;
    }
    const std::pair<const char*, int> named[] = {
        {"MACINTOSH", 10000}, {"BIG5", 950},   {"GB2312", 936}, {"KSC5601", 949},
        {"JOHAB", 1361},      {"UTF8", 65001}, {"UTF-8", 65001}};
    for (const auto& [word, codePage] : named) {
        if (name == word) {
            return codePage;
        }
    }
    return 0;
}

TextDecoder::TextDecoder() = default;
TextDecoder::~TextDecoder() = default;

void TextDecoder::Settle(const std::string& acadver, const std::string& dwgcodepage) {
    m_converter.reset();
    m_settled = false;
    // The remembered pair has to go too, as the same bytes may decode differently under the new
    // mode.
    m_lastRead.clear();
    m_lastDecoded.clear();
    const std::string version = ToUpperAscii(Trimmed(acadver));
    const std::string number = NumberAfter(version, "AC");
    // The limit of six digits keeps atol in range. AC1015 is known and below 1021; a version with
    // anything but digits after AC is treated like a missing one.
    const bool known = !number.empty() && number.size() <= 6;
    const bool unicode = known && std::atol(number.c_str()) >= 1021;
    const std::string codePage = Trimmed(dwgcodepage);
    m_codePage = codePage.empty() ? "ANSI_1252" : codePage;
    m_named = !codePage.empty();
    if (unicode) {
        m_mode = Mode::kUtf8;
    } else if (known && !codePage.empty()) {
        m_mode = Mode::kCodePage;
    } else {
        m_mode = Mode::kUtf8ElseCodePage;
    }
}

bool TextDecoder::Open() {
    // Tried once per Settle: a converter that is not ready is kept, and later values get the same
    // answer without another attempt.
    if (!m_settled) {
        m_settled = true;
        m_converter = std::make_unique<CodePageConverter>(CodePageNumber(m_codePage));
    }
    return m_converter->Ready();
}

void TextDecoder::Decode(std::string& value) {
    if (value == m_lastRead) {
        value = m_lastDecoded;
        return;
    }
    // Stored before value is changed in place, so that both its read and its decoded form are at
    // hand for the next call.
    m_lastRead = value;
    bool beyondAscii = false;
    for (const char c : value) {
        beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    }
    // A value may come here for a backslash alone; plain ASCII needs no conversion and opens no
    // converter.
    if (beyondAscii) {
        if (m_mode == Mode::kUtf8) {
            value = ReplacingInvalidUtf8(value);
        } else if (m_mode == Mode::kCodePage ||
                   (m_mode == Mode::kUtf8ElseCodePage && !IsValidUtf8(value))) {
            value =
                Open() ? m_converter->ToUtf8(value, m_replacedBytes) : ReplacingInvalidUtf8(value);
        }
    }
    // Comes after the bytes are converted: the characters put in here are UTF-8 already and would
    // be garbled by a code page conversion. In Shift JIS a backslash byte can also be the second
    // half of a character, which a search of the raw bytes would mistake for an escape.
    if (value.find("\\U+") != std::string::npos) {
        value = WithEscapesDecoded(value, m_replacedEscapes);
    }
    m_lastDecoded = value;
}

std::string TextDecoder::ReplacingInvalidUtf8(const std::string& value) {
    if (!IsValidUtf8(value)) {
        m_replacedBytes = true;
    }
    return ValidUtf8(value);
}

std::string TextDecoder::Note() const {
    std::string note;
    if (m_replacedBytes) {
        // In the other modes m_settled is tested before the converter is used, which is null until
        // Open has run.
        if (m_mode == Mode::kUtf8) {
            note =
                "text that is not UTF-8 (as $ACADVER AC1021 and later hold it) replaced with "
                "U+FFFD";
        } else if (m_settled && !m_converter->Ready()) {
            note = "$DWGCODEPAGE " + Shown(m_codePage) +
                   " is no code page the reader decodes: text beyond ASCII that is not UTF-8 "
                   "replaced with U+FFFD";
        } else {
            note = "bytes not valid in the code page " + Shown(m_codePage) +
                   (m_named ? "" : " (taken for want of $DWGCODEPAGE)") + " replaced with U+FFFD";
        }
    }
    if (m_replacedEscapes) {
        note += std::string(note.empty() ? "" : "; ") +
                "\\U+ escapes of lone surrogates replaced with U+FFFD";
    }
    return note;
}

std::string WithEscapesDecoded(const std::string& text, bool& replaced) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const long code = EscapeAt(text, i);
        // An incomplete escape such as "\U+12" is no escape and is copied as written, byte by
        // byte.
        if (code < 0) {
            out += text[i++];
            continue;
        }
        i += 7;
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character from
        // 14 bytes of text.
        if (code >= 0xD800 && code <= 0xDBFF) {
            const long low = EscapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 7;
                AppendUtf8(
                    static_cast<unsigned int>(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)),
                    out);
                continue;
            }
        }
        // A high surrogate without its low half arrives here with only its own 7 bytes consumed,
        // so what follows is still read: "\U+D83D\U+0041" becomes U+FFFD and "A".
        if (code >= 0xD800 && code <= 0xDFFF) {
            out += kReplacement;
            replaced = true;
            continue;
        }
        AppendUtf8(static_cast<unsigned int>(code), out);
    }
    return out;
}

}  // namespace tamo::tool::dxf
