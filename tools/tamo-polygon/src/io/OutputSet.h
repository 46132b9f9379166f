#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "io/OutputFile.h"

namespace tamo::tool {

// The files a run may write, in the order they are looked at and opened.
enum class OutputRole { Report, Picture, Page, LoopTable };

// Every output file of one run, from the first look at its path to its commit; nothing else
// opens an output. The paths are looked at before any input is read, overlaps are refused before
// anything is read or written, every file is opened before any work (so that an output that
// cannot be written fails at once), and they are committed together at the end.
class OutputSet {
public:
    // The paths as given; an empty one is an output not asked for. Each is looked at, in role
    // order (see OutputFile). Throws OutputError.
    OutputSet(const std::string& reportPath, const std::string& picturePath,
              const std::string& pagePath, const std::string& loopTablePath = std::string());
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    bool Has(OutputRole role) const;
    // Where the content of an output the set has goes (see OutputFile::Stream).
    std::ostream& Stream(OutputRole role);

    // Which of the process's own standard streams the run uses.
    struct StandardStreams {
        bool input = false;   // "-" among the inputs reads the process's standard input
        bool output = false;  // the report, when it has no file, goes to its standard output
    };
    // Refuses (OutputError, "PATH: cannot write: same file as ...") an output that would
    // overwrite one of `inputs` ("-": standard input), another output, or the standard output
    // the report goes to: the run would destroy what it reads or writes. Only a regular file
    // counts, and a FIFO that is also an input (the run would wait for itself); two outputs to
    // one FIFO or device just follow each other.
    void RefuseOverlaps(const std::vector<std::string>& inputs, StandardStreams streams) const;

    // Creates the temporaries or opens the targets, in role order. Throws OutputError.
    void Open();
    // Puts every output at its target, all or nothing as far as the kinds of target allow.
    // First each output in turn (the picture, the page, the loop table, the report) gets the last
    // of its content from `complete(role, stream)` (only what is made at the end, the picture's
    // drawing and the page's closing, is left to it) and is made whole where it waits
    // (OutputFile::Prepare: its temporary on the disk, an in-place file's space reserved); a
    // failure there (OutputError, OutOfMemory) leaves every target as it was. Then the temporaries
    // are renamed over their targets, and last the targets written in place (a hard-linked file, a
    // device, a FIFO), since only those can still fail part-way: such a failure leaves the renamed
    // outputs new and the rest as they were, and a hard-linked file part-written only on an I/O
    // error.
    void Commit(const std::function<void(OutputRole, std::ostream&)>& complete);

private:
    static constexpr std::size_t kRoles = 4;

    struct Output {
        std::string path;                // as given
        std::optional<OutputFile> file;  // none: not asked for
    };

    std::array<Output, kRoles> m_outputs;  // by role
};

}  // namespace tamo::tool
