#pragma once

#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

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

// The report on its way to standard output: written a piece of kPieceBytes at a time as the
// stream fills, each write checked, so that what is held is one piece whatever the report's size
// and whatever is written at once (a table of every polygon is written whole at its end).
class StandardOutput {
public:
    explicit StandardOutput(std::ostream& out) : m_pieces(out), m_stream(&m_pieces) {}
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    std::ostream& Stream() { return m_stream; }

    // Throws WriteError where a piece written so far failed.
    void WriteFull();
    // Writes what is held, then as WriteFull.
    void Write();

private:
    class Pieces : public std::streambuf {
    public:
        explicit Pieces(std::ostream& out);
        // Writes what is held; false once any write failed.
        bool Flush();
        // The first failed write's errno; 0 while every write went well.
        int Error() const { return m_error; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        std::ostream& m_out;
        std::vector<char> m_piece;
        int m_error = 0;
    };

    Pieces m_pieces;
    std::ostream m_stream;
};

}  // namespace tamo::tool
