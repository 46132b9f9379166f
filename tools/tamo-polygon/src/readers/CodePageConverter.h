#pragma once

#include <string>

// Text in one code page converted to UTF-8 by the platform's converter: iconv (glibc's, on
// POSIX), MultiByteToWideChar on Windows. What a code page defines is the platform's table: glibc
// refuses the five bytes ANSI_1252 leaves undefined and composes the combining marks of 1255 and
// 1258; Windows maps those bytes to C1 controls and composes nothing. musl's iconv (the
// WebAssembly build's) has 932, 936 and 874 only without Windows' additions (as Shift JIS, GBK
// and TIS-620, those bytes invalid), and neither 10000 nor 1361.
namespace tamo::tool::dxf {

class CodePageConverter {
public:
    // For a Windows code page number (CodePageNumber); Ready() tells whether the platform has it.
    explicit CodePageConverter(int codePage);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    bool Ready() const { return m_ready; }

    // `bytes` as UTF-8: every byte that is not (the start of) a character of the code page, or
    // starts one cut short at the end, becomes U+FFFD, and sets `replaced`.
    std::string ToUtf8(const std::string& bytes, bool& replaced);

private:
    int m_codePage;
    bool m_ready = false;
    void* m_handle = nullptr;  // iconv_t on POSIX
};

}  // namespace tamo::tool::dxf
