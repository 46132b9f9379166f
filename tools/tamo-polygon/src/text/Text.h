#pragma once

#include <cstddef>
#include <string>

// Text as the tool receives it (any bytes) and as it shows it (one printable line, XML).
namespace tamo::tool {

// Length of the valid UTF-8 sequence that starts at text[i] (i < text.size()), and its code
// point in `code`; 0 for an invalid one (a stray or cut-short byte, an overlong form, a
// surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8(const std::string& text, std::size_t i, unsigned int& code);

// Appends the UTF-8 form of the code point `code` (at most U+10FFFF) to `out`.
void AppendUtf8(unsigned int code, std::string& out);

// Whether the whole of `text` is valid UTF-8 (DecodeUtf8 throughout).
bool IsValidUtf8(const std::string& text);

// `text` with each byte that starts no valid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

// `text` for a one-line message or a table cell, whatever the input held: invalid UTF-8 becomes
// U+FFFD, and every code point that breaks a line or reorders the text around it is shown as an
// escape "\uXXXX" (uppercase hex): the C0 controls (tab and line feed included), DEL, the C1
// controls (U+0080-U+009F, U+0085 NEL among them), U+2028, U+2029 and the bidirectional
// controls U+061C, U+200E, U+200F, U+202A-U+202E and U+2066-U+2069. Applying it twice changes
// nothing more.
std::string PrintableText(const std::string& text);

// A name as it appears in messages and tables: in double quotes, its quotes and backslashes
// escaped by a backslash, then PrintableText (so "\\u0041" is the name's own text, "\u000A" a
// line feed in it).
std::string QuotedName(const std::string& name);

// `text` as XML 1.0 character data or a double-quoted attribute value, UTF-8: markup characters
// as entities, tab, line feed and carriage return as character references, and U+FFFD for
// invalid UTF-8 (byte by byte) and for every code point XML 1.0 does not allow (the other C0
// controls, U+FFFE, U+FFFF; a surrogate is invalid UTF-8 already). A parser reads back the
// text itself wherever it was valid UTF-8 of XML characters.
std::string XmlText(const std::string& text);

}  // namespace tamo::tool
