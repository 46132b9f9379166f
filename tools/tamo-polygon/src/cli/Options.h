#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "views/SvgPicture.h"

namespace tamo::tool {

// A command line that does not make sense; the message is one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    bool version = false;
    bool json = false;
    bool jsonSeq = false;                  // the JSON report one record a line
    bool wide = false;                     // the table of the library's answers, not the summary
    bool all = false;                      // the wide table shows every polygon
    std::string nameProperty = "name";     // names GeoJSON features
    bool nest = false;                     // DXF: closed loops grouped into polygons by containment
    bool flatten = false;                  // DXF: tilted linework projected onto the plan
    bool regions = false;                  // DXF: faces of the linework's arrangement
    double gap = 0.0;                      // DXF: --regions bridges gaps up to it (drawing units)
    std::vector<std::string> layers;       // DXF: the layers read (patterns); empty: every layer
    bool listLayers = false;               // the inputs' layers listed instead of the report
    std::string units;                     // a LengthUnits name; empty: the input's own
    std::optional<double> curveTolerance;  // DXF: mm, ellipses and splines; none: the reader's
    std::string outputPath;                // empty: the report goes to standard output
    std::string svgPath;                   // empty: no picture
    std::optional<MarkSet> marks;          // what the picture marks; none: by its size
    std::string htmlPath;                  // empty: no page
    std::string csvPath;                   // empty: no CSV table of the loops
    unsigned jobs = 0;                     // threads that analyse; 0: DefaultJobs()
    std::vector<std::string> files;        // "-" is standard input
};

// The finest curve tolerance the tool takes, in millimetres: a nanometre, far below any drawing's
// precision, and the fitting's work grows as the tolerance shrinks.
inline constexpr double kMinCurveTolerance = 1e-6;

// The most jobs the tool starts, whatever is asked.
inline constexpr unsigned kMaxJobs = 1024;

// One option of the command line, the only place it is stated: the parser, `--help` and the
// documents' option table are all made from it.
struct OptionDefinition {
    // Stores the option in `options`. `name` is the option as it was written ("-j" or
    // "--jobs"), for messages; `value` is empty for an option without one. Throws UsageError.
    using Apply = void (*)(Options& options, const std::string& name, const std::string& value);

    std::string shortName;  // "-o"; empty: none
    std::string longName;   // "--output"
    std::string valueName;  // "FILE", as --help shows it; empty: the option takes no value
    std::string valueWhat;  // what a missing value is called: "a file name"
    std::string help;       // --help's description, its lines as they wrap there
    std::string document;   // the documents' description, one Markdown table cell
    Apply apply;
};

// Every option, in the order --help and the documents list them.
const std::vector<OptionDefinition>& OptionTable();

// Reads the arguments after the program's name; throws UsageError. A value follows its option
// as the next argument or is attached with '='; "-" and anything not starting with '-' is a
// file, and so is everything after "--".
Options ParseOptions(const std::vector<std::string>& args);

// What --help writes.
std::string UsageText();

// The documents' option table in Markdown, a header and a row per option, each line ending
// in '\n'.
std::string OptionTableMarkdown();

}  // namespace tamo::tool
