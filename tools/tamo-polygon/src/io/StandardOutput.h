#pragma once

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tamo::tool {

// A failed write to standard output; the message is the system's reason.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output gets everything at once and is checked: a full disk, a closed descriptor or
// a reader that went away (EPIPE, with SIGPIPE ignored) is an error, not a silent loss. Throws
// WriteError.
void WriteStandardOutput(std::ostream& out, const std::string& text);

// The report on its way to standard output: gathered into pieces of about kPieceBytes, each
// written and checked as it fills, so that what is held is one piece whatever the report's size.
// A string stream fails only when memory runs out; that failure is checked too, so that the report
// never ends short without a word: OutOfMemory.
class StandardOutput {
public:
    explicit StandardOutput(std::ostream& out) : m_out(out) {}

    std::ostream& Stream() { return m_piece; }

    // Writes what is gathered once it is a piece or more. Throws WriteError or OutOfMemory.
    void WriteFull();
    // Writes what is gathered. Throws WriteError or OutOfMemory.
    void Write();

private:
    // Throws OutOfMemory when the gathering stream has failed.
    void CheckGathered() const;

    std::ostream& m_out;
    std::ostringstream m_piece;
};

}  // namespace tamo::tool
