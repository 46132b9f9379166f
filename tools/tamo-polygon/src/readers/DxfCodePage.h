#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "readers/CodePageConverter.h"

// The text of a drawing's group values as UTF-8, whatever the drawing was saved in: drawings
// before R2007 ($ACADVER below AC1021) hold it in the code page $DWGCODEPAGE names, later ones in
// UTF-8; both may hold "\U+XXXX" for a character by its code point.
namespace tamo::tool::dxf {

// Whether bytes may need TextDecoder::Decode: a byte beyond ASCII, or a backslash (which may
// start "\U+XXXX"). The group reader asks it of every piece it reads, so that the values of a
// piece of plain ASCII, almost every piece, are not looked at again; a loop without an early
// exit, which compilers vectorise, as a piece is ASCII throughout or not worth hurrying over.
inline bool MayNeedDecoding(const char* data, std::size_t size) {
    unsigned char found = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        found |= static_cast<unsigned char>(c | (c == '\\' ? 0x80U : 0U));
    }
    return (found & 0x80U) != 0;
}

// The same for one value, short as values are: looked at until the first such byte.
inline bool MayNeedDecoding(const std::string& value) {
    for (const char c : value) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') {
            return true;
        }
    }
    return false;
}

// The Windows code page number of a $DWGCODEPAGE value (compared without regard to ASCII case),
// which the platform's converter takes (readers/CodePageConverter.h): ANSI_N and DOSN as N
// (ANSI_1250 to ANSI_1258, ANSI_874, ANSI_932 Shift JIS, ANSI_936 GBK, ANSI_949 UHC, ANSI_950
// Big5, DOS437, ...), ISO8859-N as 28590 + N, MACINTOSH 10000, BIG5 950, GB2312 936, KSC5601
// 949, JOHAB 1361, UTF8 65001. 0 for anything else.
int CodePageNumber(const std::string& dwgcodepage);

// Decodes values to UTF-8 once the header has said how (Settle); before, and for a drawing
// without a header, as a drawing that names neither version nor code page. The rules:
//   - $ACADVER AC1021 (R2007) or later: UTF-8; bytes that are not UTF-8 become U+FFFD.
//   - An earlier $ACADVER with a $DWGCODEPAGE that CodePageNumber and the platform know: decoded
//     from it (CodePageConverter); bytes invalid in it become U+FFFD.
//   - No $ACADVER, or an earlier one without $DWGCODEPAGE: a value that is valid UTF-8 is kept as
//     it is (what programs that write no version write); any other is decoded from $DWGCODEPAGE
//     where the header names one, else from ANSI_1252 (the default of those versions).
//   - A $DWGCODEPAGE that cannot be decoded (a name not known): valid UTF-8 kept, any other byte
//     beyond ASCII becomes U+FFFD.
//   - Then, in every drawing, "\U+XXXX" (four hex digits, either case) becomes that character; a
//     surrogate pair of them one character; a lone surrogate U+FFFD.
// Every replacement is counted for Note. Not copyable: it owns its converter.
class TextDecoder {
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // From the header's $ACADVER and $DWGCODEPAGE values, empty where it has none.
    void Settle(const std::string& acadver, const std::string& dwgcodepage);

    // `value` as UTF-8; only values for which MayNeedDecoding holds need to be given.
    void Decode(std::string& value);

    // One line about text that was replaced by U+FFFD, naming its code page; empty where none was.
    std::string Note() const;

private:
    enum class Mode { kUtf8, kCodePage, kUtf8ElseCodePage };

    bool Open();
    std::string ReplacingInvalidUtf8(const std::string& value);

    Mode m_mode = Mode::kUtf8ElseCodePage;
    std::string m_codePage = "ANSI_1252";  // as the header names it, for the note
    bool m_named = false;                  // by the header, not taken for want of a name
    bool m_settled = false;                // m_converter made for m_codePage
    std::unique_ptr<CodePageConverter> m_converter;
    bool m_replacedBytes = false;
    bool m_replacedEscapes = false;
    // The last value decoded, as read and as decoded: entities come in runs on one layer.
    std::string m_lastRead;
    std::string m_lastDecoded;
};

// "\U+XXXX" escapes in UTF-8 `text` replaced by their characters; `replaced` set where one was
// a lone surrogate (U+FFFD then).
std::string WithEscapesDecoded(const std::string& text, bool& replaced);

}  // namespace tamo::tool::dxf
