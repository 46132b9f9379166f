#include "readers/CodePageConverter.h"

#include <iconv.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tamo::tool::dxf {

namespace {

const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// glibc's name of a Windows code page.
std::string GlibcName(int codePage) {
    if (codePage == 65001) {
        return "UTF-8";
    }
    if (codePage == 10000) {
        return "MACINTOSH";
    }
    if (codePage == 1361) {
        return "JOHAB";
    }
    if (codePage > 28590 && codePage < 28607) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    return "CP" + std::to_string(codePage);
}

// Where glibc's name is unknown: musl's (the WebAssembly build's C library) for the same code
// page without Windows' additions to it, which it reads as invalid bytes (each one U+FFFD):
// Shift JIS without the NEC and IBM rows of 932, GBK for 936 (the same set), TIS-620 without
// the punctuation and euro sign that 874 adds at 0x80-0x9F. Empty where it has none.
std::string MuslName(int codePage) {
    switch (codePage) {
        case 932:
            return "SHIFT_JIS";
        case 936:
            return "GBK";
        case 874:
            return "TIS-620";
        default:
            return "";
    }
}

}  // namespace

CodePageConverter::CodePageConverter(int codePage) : m_codePage(codePage) {
    if (m_codePage <= 0) {
        return;
    }
    iconv_t cd = iconv_open("UTF-8", GlibcName(m_codePage).c_str());
    const std::string other = MuslName(m_codePage);
    if (reinterpret_cast<std::intptr_t>(cd) == -1 && !other.empty()) {
        cd = iconv_open("UTF-8", other.c_str());
    }
    // iconv_open fails as (iconv_t) -1.
    if (reinterpret_cast<std::intptr_t>(cd) != -1) {
        m_handle = cd;
        m_ready = true;
    }
}

CodePageConverter::~CodePageConverter() {
    if (m_ready) {
        iconv_close(static_cast<iconv_t>(m_handle));
    }
}

// Every byte iconv refuses (invalid, or a sequence cut short at the end) becomes one U+FFFD, and
// the conversion goes on after it.
std::string CodePageConverter::ToUtf8(const std::string& bytes, bool& replaced) {
    const auto cd = static_cast<iconv_t>(m_handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(bytes.size() * 4 + 8, '\0');
    // iconv takes char* for its input, though it does not write there.
    std::string in = bytes;
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    while (fromLeft > 0) {
        if (iconv(cd, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            const std::size_t used = out.size() - toLeft;
            out.resize(out.size() * 2);
            to = out.data() + used;
            toLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: a byte not valid here.
        if (toLeft < 3) {
            const std::size_t used = out.size() - toLeft;
            out.resize(out.size() * 2);
            to = out.data() + used;
            toLeft = out.size() - used;
        }
        for (int k = 0; k < 3; ++k) {
            *to++ = kReplacement[k];
        }
        toLeft -= 3;
        ++from;
        --fromLeft;
        replaced = true;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Code pages with combining marks (1255, 1258) hold the last character back until the end.
    if (toLeft < 16) {
        const std::size_t used = out.size() - toLeft;
        out.resize(used + 16);
        to = out.data() + used;
        toLeft = 16;
    }
    iconv(cd, nullptr, nullptr, &to, &toLeft);
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace tamo::tool::dxf
