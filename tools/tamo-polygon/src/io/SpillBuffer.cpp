#include "io/SpillBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "io/Piece.h"

namespace tamo::tool {

namespace {

// An unnamed temporary file opened for update, or null with errno set. On POSIX it is made in
// $TMPDIR (else /tmp), as temporary files are expected to be, and unlinked at once, so that the
// system removes it when it is closed or the process ends; tmpfile() would ignore $TMPDIR.
std::FILE* OpenUnnamedTemporary() {
#ifdef _WIN32
    return std::tmpfile();
#else
    const char* const folder = std::getenv("TMPDIR");
    std::string name = (folder != nullptr && *folder != '\0') ? folder : "/tmp";
    name += "/.tamo-spill-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return nullptr;
    }
    unlink(name.c_str());
    std::FILE* const file = fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
#endif
}

}  // namespace

SpillBuffer::~SpillBuffer() {
    Clear();
}

bool SpillBuffer::Failed(int error) {
    // The C library does not promise errno for a failed fdopen, tmpfile or fwrite.
    m_error = error != 0 ? error : EIO;
    errno = m_error;
    return false;
}

bool SpillBuffer::Write(const char* data, std::size_t size) {
    if (m_error != 0) {
        errno = m_error;
        return false;
    }
    if (m_spill == nullptr && m_memory.size() + size <= kHeldInMemory) {
        m_memory.append(data, size);
        m_size += size;
        return true;
    }
    if (m_spill == nullptr) {
        m_spill = OpenUnnamedTemporary();
        if (m_spill == nullptr) {
            return Failed(errno);
        }
        // Writes to the file in pieces, however small the ones that come in; only speed
        // depends on it, so a refusal is no failure.
        std::setvbuf(m_spill, nullptr, _IOFBF, kPieceBytes);
        if (std::fwrite(m_memory.data(), 1, m_memory.size(), m_spill) != m_memory.size()) {
            return Failed(errno);
        }
        m_memory.clear();
        m_memory.shrink_to_fit();
    }
    if (std::fwrite(data, 1, size, m_spill) != size) {
        return Failed(errno);
    }
    m_size += size;
    return true;
}

bool SpillBuffer::Flush() {
    if (m_error != 0) {
        errno = m_error;
        return false;
    }
    if (m_spill != nullptr && std::fflush(m_spill) != 0) {
        return Failed(errno);
    }
    return true;
}

bool SpillBuffer::ForEachPiece(const PieceUse& use) {
    if (!Flush()) {
        return false;
    }
    if (m_spill == nullptr) {
        return m_memory.empty() || use(m_memory.data(), m_memory.size());
    }
    if (std::fseek(m_spill, 0, SEEK_SET) != 0) {
        return false;
    }
    std::string piece(kPieceBytes, '\0');
    for (;;) {
        const std::size_t got = std::fread(&piece[0], 1, piece.size(), m_spill);
        if (got == 0) {
            break;
        }
        if (!use(piece.data(), got)) {
            return false;
        }
    }
    if (std::ferror(m_spill) != 0) {
        errno = EIO;
        return false;
    }
    // Back to the end, where the next write goes.
    return std::fseek(m_spill, 0, SEEK_END) == 0;
}

void SpillBuffer::Clear() {
    if (m_spill != nullptr) {
        std::fclose(m_spill);
        m_spill = nullptr;
    }
    m_memory.clear();
    m_size = 0;
    m_error = 0;
}

}  // namespace tamo::tool
