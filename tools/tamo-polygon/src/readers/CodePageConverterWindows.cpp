#include "readers/CodePageConverter.h"

#include <cstddef>

#include <windows.h>

namespace tamo::tool::dxf {

namespace {

const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Appends `size` bytes at `bytes` as UTF-8; false, appending nothing, where they are not whole
// characters of the code page.
bool Append(UINT codePage, const char* bytes, std::size_t size, std::string& out) {
    const int length = static_cast<int>(size);
    const int wide = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (wide <= 0) {
        return false;
    }
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, text.data(), wide);
    const int narrow =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) {
        return false;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(narrow));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data() + at, narrow, nullptr, nullptr);
    return true;
}

}  // namespace

CodePageConverter::CodePageConverter(int codePage) : m_codePage(codePage) {
    m_ready = codePage > 0 && IsValidCodePage(static_cast<UINT>(codePage)) != 0;
}

CodePageConverter::~CodePageConverter() = default;

// The whole value at once; where that fails, a character at a time (one byte, or two where the
// first leads a double-byte character), each byte that starts none becoming U+FFFD.
std::string CodePageConverter::ToUtf8(const std::string& bytes, bool& replaced) {
    const auto codePage = static_cast<UINT>(m_codePage);
    std::string out;
    if (Append(codePage, bytes.data(), bytes.size(), out)) {
        return out;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        const bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i])) != 0;
        const std::size_t length = lead && i + 1 < bytes.size() ? 2 : 1;
        if (Append(codePage, bytes.data() + i, length, out)) {
            i += length;
            continue;
        }
        out += kReplacement;
        replaced = true;
        ++i;
    }
    return out;
}

}  // namespace tamo::tool::dxf
