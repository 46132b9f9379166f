#include "io/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "io/Piece.h"

namespace tamo::tool {

namespace fs = std::filesystem;

// A put area of a piece: large writes go through without a copy.
OutputFile::Content::Content() : m_buffer(kPieceBytes, '\0') {
    setp(&m_buffer[0], &m_buffer[0] + m_buffer.size());
}

void OutputFile::Content::SendTo(Sink sink) {
    Flush();
    m_sink = std::move(sink);
    // What was held before goes first.
    m_held.ForEachPiece([this](const char* data, std::size_t size) { return Put(data, size); });
    m_held.Clear();
}

bool OutputFile::Content::Put(const char* data, std::size_t size) {
    if (m_error != 0) {
        return false;
    }
    bool passed = false;
    try {
        passed = m_sink ? m_sink(data, size) : m_held.Write(data, size);
    } catch (const std::bad_alloc&) {
        // Held in memory and memory ran out: a failed write like any other.
        errno = ENOMEM;
    }
    if (!passed) {
        m_error = errno;
    }
    return passed;
}

bool OutputFile::Content::Flush() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    setp(&m_buffer[0], &m_buffer[0] + m_buffer.size());
    if (!Put(pbase(), pending)) {
        errno = m_error;
        return false;
    }
    return true;
}

OutputFile::Content::int_type OutputFile::Content::overflow(int_type c) {
    if (!Flush()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputFile::Content::xsputn(const char* data, std::streamsize size) {
    const auto wanted = static_cast<std::size_t>(size);
    if (wanted <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), data, wanted);
        pbump(static_cast<int>(size));
        return size;
    }
    if (!Flush() || !Put(data, wanted)) {
        return 0;
    }
    return size;
}

int OutputFile::Content::sync() {
    return Flush() ? 0 : -1;
}

std::string OutputFile::CanonicalTarget() const {
    std::error_code error;
    // Absolute first: weakly_canonical leaves a relative name alone when no part of it exists.
    const fs::path canonical = fs::weakly_canonical(fs::absolute(fs::path(m_target)), error);
    return error ? m_target : canonical.lexically_normal().string();
}

void (*OutputFile::s_afterInPlacePiece)() = nullptr;

void OutputFile::CheckContent() {
    if (!m_content.Flush()) {
        if (errno == ENOMEM) {
            throw OutOfMemory("writing " + m_shown);
        }
        Fail(errno);
    }
    // The buffer reports its own failures above; a stream failed without one lost text to an
    // exception thrown while formatting it.
    if (!m_stream) {
        Fail("the output stream failed");
    }
}

void OutputFile::Fail(const std::string& reason) const {
    throw OutputError(m_shown + ": cannot write: " + reason);
}

void OutputFile::Fail(int error) const {
    Fail(std::strerror(error));
}

}  // namespace tamo::tool
