#include "io/StandardOutput.h"

#include <cerrno>
#include <cstring>

#include "io/OutputFile.h"
#include "io/Piece.h"

namespace tamo::tool {

void WriteStandardOutput(std::ostream& out, const std::string& text) {
    errno = 0;
    out << text << std::flush;
    if (!out) {
        throw WriteError(std::strerror(errno != 0 ? errno : EIO));
    }
}

void StandardOutput::CheckGathered() const {
    if (!m_piece) {
        throw OutOfMemory("writing the report to standard output");
    }
}

void StandardOutput::WriteFull() {
    CheckGathered();
    if (static_cast<std::size_t>(m_piece.tellp()) >= kPieceBytes) {
        Write();
    }
}

void StandardOutput::Write() {
    CheckGathered();
    WriteStandardOutput(m_out, m_piece.str());
    m_piece.str("");
}

}  // namespace tamo::tool
