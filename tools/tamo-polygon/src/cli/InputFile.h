#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <string>

#include "cli/Options.h"
#include "io/ChunkedInput.h"
#include "readers/ReadInput.h"

namespace tamo::tool {

// One input of the command line ("-": `in`, the process's standard input or a test's), read in
// pieces as the reader asks for them. A read error (a closed standard input, a folder, an I/O
// error) is bad input, InputError named as `source`.
class InputFile {
public:
    // Throws InputError where the file cannot be opened or is a folder.
    InputFile(const std::string& file, std::istream& in, const std::string& source);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The input's pieces; rewindable only for a regular file (see kMaxHeldFeatureBytes).
    ChunkedInput Chunks();

private:
    std::size_t Read(char* buffer, std::size_t size);

    std::string m_source;
    std::ifstream m_file;
    std::istream* m_stream = nullptr;
    bool m_cin = false;
    bool m_rewindable = false;
};

// How every input of the command line is read: the reading options the command line gives (the
// join tolerance is set per input, from the platform at the time; the listing's sinks are the
// caller's).
InputOptions ReadingOptions(const Options& options);

}  // namespace tamo::tool
