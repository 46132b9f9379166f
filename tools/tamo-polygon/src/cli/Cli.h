#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "views/SvgPicture.h"

namespace tamo::tool {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;             // done, warnings of the library included
inline constexpr int kExitInternalError = 1;  // the tool or the platform failed
inline constexpr int kExitBadInput = 2;       // bad options or input; no output file written

// A command line that does not make sense; the message is one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    bool version = false;
    bool json = false;
    bool all = false;                   // the table shows every polygon
    std::string nameProperty = "name";  // names GeoJSON features
    bool nest = false;                  // DXF: closed loops grouped into polygons by containment
    std::vector<std::string> layers;    // DXF: the layers read (patterns); empty: every layer
    std::string outputPath;             // empty: the report goes to standard output
    std::string svgPath;                // empty: no picture
    std::optional<MarkSet> marks;       // what the picture marks; none: by its size
    std::string htmlPath;               // empty: no page
    unsigned jobs = 0;                  // threads that analyse; 0: DefaultJobs()
    std::vector<std::string> files;     // "-" is standard input
};

// The most jobs the tool starts, whatever is asked.
inline constexpr unsigned kMaxJobs = 1024;

// Reads the arguments after the program's name; throws UsageError.
Options ParseOptions(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

// The whole tool: reads every file, reports on every polygon, writes the report and the
// picture, and returns the exit status. Every problem ends as one line on `err`, never as an
// exception. `showProgress` asks for a progress line on `err`, meant for a terminal.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, bool showProgress);

}  // namespace tamo::tool
