/*
 * Turns the argument list into Options, and produces the --help text and the Markdown option
 * table, all from the one list in OptionTable. ParseOptions looks each option up there, has
 * OptionValue fetch its value, and calls the entry's `apply`, one of the small setters below,
 * which checks the value and stores it. Rules that involve several options wait for
 * CheckCommandLine, once all arguments are stored. Every refusal is a UsageError whose text quotes
 * user input through PrintableText, and the first one ends the parsing.
 */
#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <sstream>
#include <utility>

#include "readers/DxfReader.h"
#include "readers/LengthUnits.h"
#include "text/DoubleFromChars.h"
#include "text/Text.h"

namespace tamo::tool {

namespace {

const char* const kFileName = "a file name";

// Serves both as the table's text for a missing value and in SetJobs' refusal, so the two always
// state the same range.
std::string JobsWhat() {
    return "a whole number of jobs from 1 to " + std::to_string(kMaxJobs);
}

// The member pointer is a template argument, so each flag gets a plain function with the signature
// the table's `apply` expects. The unnamed parameters are the option's name and its value, which
// is empty for a flag. Giving a flag twice changes nothing.
template <bool Options::*flag>
void SetFlag(Options& options, const std::string&, const std::string&) {
    options.*flag = true;
}

// Stores the value unchecked, and a repeated option overwrites the earlier value. OptionValue has
// already refused an empty one, which is why CheckCommandLine can take an empty path to mean that
// the option was not given.
template <std::string Options::*text>
void SetText(Options& options, const std::string&, const std::string& value) {
    options.*text = value;
}

// Appends where the other setters overwrite, which is what makes --layer repeatable; patterns keep
// their command-line order.
void AddLayer(Options& options, const std::string&, const std::string& pattern) {
    options.layers.push_back(pattern);
}

void SetUnits(Options& options, const std::string& name, const std::string& unit) {
    if (!UnitNamed(unit)) {
        throw UsageError("option '" + name + "' needs a unit (" + UnitNames(", ") + "), not '" +
                         PrintableText(unit) + "'");
    }
    // Keeps the name rather than the unit found: ReadingOptions looks it up again, and this check
    // ensures that the lookup succeeds.
    options.units = unit;
}

// The unit names as --help's lines: after `first`, broken before 62 columns.
std::string UnitNamesHelp(const std::string& first) {
    std::string text = first;
    std::size_t column = first.size();
    for (const LengthUnit& unit : LengthUnits()) {
        // The last unit, which gets no comma, is recognised by its address, so LengthUnits must
        // return a reference to the same container on each call.
        const std::string word =
            std::string(unit.name) + (&unit == &LengthUnits().back() ? "" : ",");
        // The 1 is for the space before the word. At column 57, "km," gives 57 + 1 + 3 = 61 and
        // stays on the line; at column 61, "mm," would give 65, so it starts a new line, without a
        // leading space, and the column becomes 3.
        if (column + 1 + word.size() > 62) {
            text += "\n";
            column = 0;
        } else if (column > 0) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    return text;
}

void SetJobs(Options& options, const std::string& name, const std::string& text) {
    // Four digits at most, so that the number cannot overflow on its way to the range check.
    const bool digits = text.size() <= 4 && std::all_of(text.begin(), text.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    // Anything but one to four digits becomes 0, which the range check below refuses: "12345",
    // "+4" and "2.5" all end there, while "0004" is read as 4. The text must not be empty, since
    // all_of accepts an empty range and stoul would then throw its own exception; OptionValue sees
    // to that.
    const unsigned long jobs = digits ? std::stoul(text) : 0;
    if (jobs < 1 || jobs > kMaxJobs) {
        throw UsageError("option '" + name + "' needs " + JobsWhat() + ", not '" +
                         PrintableText(text) + "'");
    }
    options.jobs = static_cast<unsigned>(jobs);
}

const char* const kCurveToleranceWhat = "a length in millimetres, at least 1e-6";

// The reader's default curve tolerance as --help and the documents write it.
std::string DefaultCurveTolerance() {
    std::ostringstream text;
    // Read from a default-constructed DxfOptions, so the help and the documents follow when the
    // reader's default changes. The stream's default format writes at most six significant digits.
    text << DxfOptions{}.curveTolerance;
    return text.str();
}

void SetCurveTolerance(Options& options, const std::string& name, const std::string& text) {
    double value = 0.0;
    const char* last = text.data() + text.size();
    const auto [end, error] = DoubleFromChars(text.data(), last, value);
    // The number must use up the whole text, so "0.5mm" is refused because parsing stops before
    // "mm". Infinity and NaN are refused by isfinite, and the negated comparison would refuse a
    // NaN as well. A value of exactly kMinCurveTolerance is accepted.
    if (error != std::errc() || end != last || !std::isfinite(value) ||
        !(value >= kMinCurveTolerance)) {
        throw UsageError("option '" + name + "' needs " + kCurveToleranceWhat + ", not '" +
                         PrintableText(text) + "'");
    }
    options.curveTolerance = value;
}

const char* const kGapWhat = "a length in the drawing's units, at least 0";

// Any finite length from 0 on (0 bridges nothing); its unit is the drawing's, converted as its
// coordinates are.
void SetGap(Options& options, const std::string& name, const std::string& text) {
    double value = 0.0;
    const char* last = text.data() + text.size();
    const auto [end, error] = DoubleFromChars(text.data(), last, value);
    // The same whole-text rule as for the curve tolerance, but with 0 allowed: "0" is stored, "-1"
    // and "5 mm" are refused. No conversion happens here, because the drawing's unit is not known
    // until the file is read.
    if (error != std::errc() || end != last || !std::isfinite(value) || !(value >= 0.0)) {
        throw UsageError("option '" + name + "' needs " + kGapWhat + ", not '" +
                         PrintableText(text) + "'");
    }
    options.gap = value;
}

void SetMarks(Options& options, const std::string& name, const std::string& list) {
    // ParseMarks knows nothing of options, so its complaint is rethrown as a UsageError with the
    // option's name in front. The assignment happens only after the whole list has been parsed, so
    // a bad list leaves the marks as they were.
    try {
        options.marks = ParseMarks(list);
    } catch (const std::invalid_argument& error) {
        throw UsageError("option '" + name + "': " + error.what());
    }
}

// Compares whole names, letter case included, so abbreviations such as "--out" and joined forms
// such as "-j4" are unknown options. The pointer leads into OptionTable's static vector and stays
// valid after the call.
const OptionDefinition* FindOption(const std::string& name) {
    for (const OptionDefinition& definition : OptionTable()) {
        if (name == definition.longName ||
            (!definition.shortName.empty() && name == definition.shortName)) {
            return &definition;
        }
    }
    return nullptr;
}

// The value of the option `args[i]` names, attached after `equals` or else the next argument
// (which `i` then moves past), whatever that holds; empty for an option that takes none.
std::string OptionValue(const OptionDefinition& definition, const std::vector<std::string>& args,
                        std::size_t& i, const std::string& name, std::size_t equals) {
    const std::string& arg = args[i];
    std::string value;
    if (definition.valueName.empty()) {
        if (equals != std::string::npos) {
            throw UsageError("option '" + name + "' takes no value");
        }
    } else {
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // Moving `i` here makes ParseOptions' loop skip the value. The argument is taken even
            // if it looks like an option: in "-o --json", the report goes into a file called
            // "--json" and JSON is not switched on.
            value = args[++i];
        }
        // Covers three cases with one message: no argument left, an empty next argument, and an
        // attached value with nothing after the equals sign, as in "--layer=". The setters rely on
        // never getting an empty value.
        if (value.empty()) {
            throw UsageError("option '" + name + "' needs " + definition.valueWhat);
        }
    }
    return value;
}

// What only the whole command line shows: files to read, and standard input read at most once.
// Outputs that are one file, under any names, are the output set's to refuse (io/OutputSet.h).
void CheckCommandLine(const Options& options) {
    if (options.files.empty()) {
        throw UsageError("no input file");
    }
    // A "-" that follows "--" counts too, since it lands in the same list and InputFile reads any
    // "-" as standard input. A second read would find the stream already used up.
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        throw UsageError("standard input ('-') can be read only once");
    }
    if (options.json && options.jsonSeq) {
        throw UsageError(
            "options '--json' and '--json-seq' are two layouts of one report: give one");
    }
    if (options.listLayers && options.jsonSeq) {
        throw UsageError(
            "option '--list-layers' writes a listing, not a report (--json lists as JSON)");
    }
    // Relies on an empty path meaning that the option was not given. The report path is not
    // checked, because a listing may go to the -o file.
    if (options.listLayers &&
        (!options.svgPath.empty() || !options.htmlPath.empty() || !options.csvPath.empty())) {
        throw UsageError(
            "option '--list-layers' writes no picture, page or CSV table (--svg, --html, --csv)");
    }
}

// --help's layout: an option's names from the third column, its description from
// kHelpColumn, on the same line when the names leave two spaces before it, further lines
// indented to it.
constexpr std::size_t kHelpColumn = 21;

std::string HelpEntry(const OptionDefinition& definition) {
    std::string entry = "  ";
    if (!definition.shortName.empty()) {
        entry += definition.shortName + ", ";
    }
    entry += definition.longName;
    if (!definition.valueName.empty()) {
        entry += " " + definition.valueName;
    }
    // Pads to column 21 if at least two spaces fit, and otherwise adds just two. "  -o, --output
    // FILE" is 19 long, so 2 spaces bring it to 21; "  --json" is 8 long and gets 13. "
    // --curve-tolerance MM" is already 22 long, so its description starts at 24, while its further
    // lines still start at 21.
    entry.append(entry.size() + 2 <= kHelpColumn ? kHelpColumn - entry.size() : 2, ' ');
    for (const char c : definition.help) {
        entry += c;
        if (c == '\n') {
            entry.append(kHelpColumn, ' ');
        }
    }
    return entry + '\n';
}

// "`-o FILE`, `--output FILE`": every name of the option, each with its value.
std::string DocumentNames(const OptionDefinition& definition) {
    std::string names;
    // Takes the short name first, as --help does, and points at the definition's own strings
    // instead of copying them. Options without a short name yield the long name alone, with no
    // leading comma.
    for (const std::string* name : {&definition.shortName, &definition.longName}) {
        if (name->empty()) {
            continue;
        }
        if (!names.empty()) {
            names += ", ";
        }
        names +=
            "`" + *name + (definition.valueName.empty() ? "" : " " + definition.valueName) + "`";
    }
    return names;
}

}  // namespace

// Adding an entry here is enough for an option to be parsed, shown by --help and documented; both
// listings follow the order of the table. The vector is built once, on the first call, including
// the texts composed from units, limits and defaults. The helpers called meanwhile must not call
// OptionTable themselves, because re-entering the initialisation of a static local is undefined
// behaviour.
const std::vector<OptionDefinition>& OptionTable() {
    // A flat table, an entry per option, so as long as there are options. Each entry: short
    // name, long name, value's name, what a missing value is called, --help's lines (broken
    // where --help breaks them), the documents' cell, and what it sets.
    static const std::vector<OptionDefinition> table = {
        {"", "--json", "", "", "write the report as JSON instead of a table",
         "the report as JSON (see [the report](report.md)) instead of the table",
         SetFlag<&Options::json>},
        {"", "--json-seq", "", "",
         "write the report as JSON one record a line (per input: its\n"
         "head, polygons, notes, totals), so that reports concatenate",
         "the report as newline-delimited JSON, one record a line: per input a head, its "
         "polygons' records and notes in input order, its totals; no summary, so that the "
         "reports of runs over parts of a list of inputs concatenate into the report of one run "
         "over the list (see [the report](report.md))",
         SetFlag<&Options::jsonSeq>},
        {"", "--wide", "", "",
         "the table of every answer of the library, loop by loop (over\n"
         "80 columns), instead of the summary of quantities and problems",
         "the table of the library's answers loop by loop (wider than 80 columns, as before the "
         "summary) instead of the summary of quantities and problems (see [the report](report.md))",
         SetFlag<&Options::wide>},
        {"", "--all", "", "",
         "the --wide table shows every polygon, not only those worth\n"
         "a look (warnings, refused closings, faults, removed loops)",
         "the `--wide` table lists every polygon, not only those with something to report (the "
         "summary lists every polygon anyway)",
         SetFlag<&Options::all>},
        {"", "--name-property", "KEY", "a property name",
         "name GeoJSON features by properties.KEY (default: name),\n"
         "else by their id",
         "names GeoJSON features by `properties.KEY` (default `name`), else by their `id`",
         SetText<&Options::nameProperty>},
        {"", "--layer", "PATTERN", "a layer name or pattern",
         "DXF: read only layers that match PATTERN (* any run, ? any\n"
         "one character, case ignored); repeatable; plans and GeoJSON\n"
         "have no layers and are read whole (with a note)",
         "DXF: read only the layers that match PATTERN (`*` any run, `?` any one character, "
         "letters compared regardless of case); repeatable, a layer matching any pattern is "
         "read; a pattern that matches no polygon's layer is noted, one that matches no layer "
         "of any drawing read ends the run with exit status 3 (below)",
         AddLayer},
        {"", "--list-layers", "", "",
         "instead of the report, list each input's layers: entities by\n"
         "type, and the polygons, loops and skipped entities read",
         "instead of the report, list each drawing's layers with their entities by type and what "
         "would be read from them (see \"Listing the layers\" below); nothing is "
         "analysed",
         SetFlag<&Options::listLayers>},
        {"", "--units", "UNIT", "a unit",
         "the input's lengths are in UNIT, over a drawing's $INSUNITS\n"
         "and the millimetres of plans and GeoJSON; UNIT is one of\n" +
             UnitNamesHelp(""),
         "the input's lengths are in UNIT, one of `" + UnitNames("`, `") +
             "` (the units of DXF's `$INSUNITS`): over a drawing's `$INSUNITS` (noted where it "
             "says otherwise) or in place of a missing one, and for plans and GeoJSON, whose "
             "coordinates are otherwise millimetres (see \"Units\" in [input "
             "formats](input-formats.md))",
         SetUnits},
        {"", "--nest", "", "",
         "DXF: group closed loops by containment, a loop inside an\n"
         "outline and running the other way being its hole (else each\n"
         "loop is a polygon); plans and GeoJSON keep their loops",
         "DXF: group closed loops into polygons by containment (see [DXF](input-formats.md)); "
         "without it "
         "each loop is a polygon of its own",
         SetFlag<&Options::nest>},
        {"", "--flatten", "", "",
         "DXF: project linework drawn tilted in 3D onto the plan (z\n"
         "dropped) instead of skipping it; flat 3D linework is read\n"
         "either way",
         "DXF: project linework drawn tilted in 3D (lines and polylines whose ends differ in z, "
         "entities in a tilted plane) onto the plan, z dropped, instead of skipping it with a "
         "note (see [DXF](input-formats.md)); linework that lies flat is read at any elevation "
         "either way",
         SetFlag<&Options::flatten>},
        {"", "--regions", "", "",
         "DXF: the closed regions that loose lines, arcs and polylines\n"
         "enclose, split where they cross, each region a polygon with\n"
         "its islands as holes (as CAD's boundary command finds them)",
         "DXF: the regions that the selected layers' lines, arcs, circles, polylines, MLINE "
         "elements and open curves enclose, found by splitting them wherever they cross or "
         "touch (see \"Regions\" in [DXF](input-formats.md)): each bounded region a polygon, "
         "its islands as holes; lines that enclose nothing are counted in a note",
         SetFlag<&Options::regions>},
        {"", "--gap", "DISTANCE", kGapWhat,
         "with --regions, bridge an end that meets nothing to the\n"
         "nearest other line within DISTANCE, in the drawing's units\n"
         "(its $INSUNITS or --units; default 0: no bridging)",
         "with `--regions`, an end of a line that meets nothing (a wall stopping short, a door "
         "left open) is joined by a straight bridge to the nearest other line or arc within "
         "DISTANCE, in the drawing's units (its `$INSUNITS` or `--units`, as its coordinates); "
         "default 0, no bridging",
         SetGap},
        {"", "--curve-tolerance", "MM", kCurveToleranceWhat,
         "DXF: ellipses and splines as circular arcs within MM mm\n"
         "of the true curve, both ways (default: " +
             DefaultCurveTolerance() + ")",
         "DXF: ELLIPSE and SPLINE entities become circular arcs within MM millimetres of the "
         "true curve, both ways (at least 1e-6; default " +
             DefaultCurveTolerance() + "; see [DXF](input-formats.md))",
         SetCurveTolerance},
        {"-o", "--output", "FILE", kFileName, "write the report to FILE instead of standard output",
         "the report into FILE instead of standard output", SetText<&Options::outputPath>},
        {"", "--svg", "FILE", kFileName, "also draw the plan with the answers marked, as SVG",
         "also a picture of everything read, with the answers marked", SetText<&Options::svgPath>},
        {"", "--marks", "LIST", "a list of marks",
         "what the picture marks, of box,centroid,long-edge,closing,\n"
         "labels,arrows or all (default: all up to 300 loops, else\n"
         "closing,labels); problems are always marked",
         "what the picture marks: any of `box,centroid,long-edge,closing,labels,arrows`, or `all` "
         "(default: all up to 300 loops, `closing,labels` beyond); problems are always marked",
         SetMarks},
        {"", "--html", "FILE", kFileName,
         "also write one self-contained page of the plan to explore:\n"
         "pan, zoom, every answer on hover, search, the problems",
         "also one self-contained page of everything read, to explore: pan, zoom, every answer "
         "on hover, search, the problems",
         SetText<&Options::htmlPath>},
        {"", "--csv", "FILE", kFileName,
         "also write the loops as CSV (RFC 4180), a row each: areas,\n"
         "lengths and problems, the units in the header",
         "also the loops as CSV (RFC 4180, see [the report](report.md)), one row per loop: its "
         "polygon, role, signed area, perimeter and problems, the units in the header",
         SetText<&Options::csvPath>},
        {"-j", "--jobs", "N", JobsWhat(),
         "analyse on N threads (default: one per hardware thread);\n"
         "the report is the same for any N",
         "analyse on N threads (1 to " + std::to_string(kMaxJobs) +
             "; default one per hardware thread; a build without threads, the WebAssembly one, "
             "takes "
             "any N and analyses on one); the report is byte for byte the same for any N",
         SetJobs},
        {"-h", "--help", "", "", "show this help and exit",
         "usage (the options, briefly, and the exit statuses)", SetFlag<&Options::help>},
        {"", "--version", "", "", "show the version and exit", "the version (the CMake project's)",
         SetFlag<&Options::version>},
    };
    return table;
}

// Goes through the arguments once, from left to right, so files and options may be mixed and a
// later value replaces an earlier one, except for layers, which add up. OptionValue may advance
// `i`, which is why the loop runs on an index.
Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The order of the tests matters: a lone "-" has to be taken as a file before the dash
        // test sees it, and the check for an empty argument protects arg[0]. Once "--" has been
        // met, everything is a file, even "--json" or another "--".
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else {
            // Splits at the first equals sign only, so "--layer=A=B" gives the name "--layer" and
            // the value "A=B". Without one, `equals` is npos, substr returns the whole argument,
            // and OptionValue looks to the next argument instead.
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const OptionDefinition* definition = FindOption(name);
            if (definition == nullptr) {
                throw UsageError("unknown option '" + PrintableText(name) + "'");
            }
            const std::string value = OptionValue(*definition, args, i, name, equals);
            definition->apply(options, name, value);
        }
    }
    // Help and version need no input file, so the checks of the whole line are skipped for them.
    // An unknown option or a bad value elsewhere on the line has still thrown by now, even after
    // --help.
    if (!options.help && !options.version) {
        CheckCommandLine(options);
    }
    return options;
}

std::string UsageText() {
    std::string text =
        "Usage: tamo-polygon [options] FILE...\n"
        "Reports what the shuttering add-in's polygon helpers answer about every polygon of\n"
        "each FILE: a plan, GeoJSON or DXF (ASCII, R12 on; binary refused), told apart by\n"
        "content; '-' reads standard input. Units: millimetres (DXF by its $INSUNITS),\n"
        "or as --units says.\n"
        "\n"
        "Options:\n";
    // Only the options come from the table. The text around them, exit statuses included, is
    // written by hand and has to be kept in step with the constants in cli/Cli.h.
    for (const OptionDefinition& definition : OptionTable()) {
        text += HelpEntry(definition);
    }
    return text +
           "\n"
           "The library's warnings and the notes are in the report (or the listing), each\n"
           "once; standard error has the errors.\n"
           "Exit status: 0 done, warnings included; 1 internal error; 2 bad options or bad\n"
           "input, in which case no output file is written (standard output keeps the\n"
           "report as far as it got); 3 a --layer pattern matched no layer of any drawing\n"
           "read (the outputs are written; the message names the layers).\n";
}

std::string OptionTableMarkdown() {
    std::string table = "| Option | What |\n|---|---|\n";
    for (const OptionDefinition& definition : OptionTable()) {
        // Each option must stay on one line for the Markdown table to hold, so an entry's
        // `document` text may contain no line break or bare vertical bar, unlike its `help`, which
        // is broken into lines.
        table += "| " + DocumentNames(definition) + " | " + definition.document + " |\n";
    }
    return table;
}

}  // namespace tamo::tool
