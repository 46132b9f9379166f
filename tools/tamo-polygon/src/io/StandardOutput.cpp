/*
 * Sends text to an output stream and turns a failed write into a WriteError. Pieces gathers small
 * writes in a buffer of kPieceBytes and passes them on when it fills or is synced; it keeps the
 * first error, which Write and WriteFull throw later.
 */
#include "io/StandardOutput.h"

#include <cerrno>
#include <cstring>

#include "io/Piece.h"

namespace tamo::tool {

void WriteStandardOutput(std::ostream& out, const std::string& text) {
    errno = 0;
    out << text << std::flush;
    if (!out) {
        throw WriteError(std::strerror(errno != 0 ? errno : EIO));
    }
}

StandardOutput::Pieces::Pieces(std::ostream& out) : m_out(out), m_piece(kPieceBytes) {
    setp(m_piece.data(), m_piece.data() + m_piece.size());
}

bool StandardOutput::Pieces::Flush() {
    if (m_error != 0) {
        return false;
    }
    const std::streamsize size = pptr() - pbase();
    if (size > 0) {
        errno = 0;
        m_out.write(pbase(), size);
        m_out.flush();
        if (!m_out) {
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
    }
    setp(m_piece.data(), m_piece.data() + m_piece.size());
    return true;
}

// Runs when the buffer is full: with 65536 bytes held, byte 65537 arrives as `c`, Flush empties
// the buffer, and `c` becomes its first byte. An end-of-file `c` only flushes.
StandardOutput::Pieces::int_type StandardOutput::Pieces::overflow(int_type c) {
    if (!Flush()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int StandardOutput::Pieces::sync() {
    return Flush() ? 0 : -1;
}

void StandardOutput::WriteFull() {
    if (m_pieces.Error() != 0) {
        throw WriteError(std::strerror(m_pieces.Error()));
    }
}

void StandardOutput::Write() {
    m_stream.flush();
    WriteFull();
}

}  // namespace tamo::tool
