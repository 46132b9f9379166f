/*
 * Checks the command line parser and the option table behind it. Parsing is tested by flattening
 * the parsed Options into one line of text, which is compared with an expected line or with the
 * line of a run that sets no option. The other tests walk OptionTable() and hold the parser, the
 * help text and the Markdown table in the documentation to it, so that a new option must agree in
 * all of them. The tests share no state and can run in any order.
 */
#include "cli/Options.h"

#include <regex>
#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Everything ParseOptions set, in one line, defaults left out.
std::string Describe(const Options& options) {
    std::ostringstream text;
    // The order here, not that of the command line, decides the order of the words: "--list-layers
    // --json" is described as "json list-layers".
    const std::pair<bool, const char*> flags[] = {
        {options.help, "help"},        {options.version, "version"},
        {options.json, "json"},        {options.wide, "wide"},
        {options.all, "all"},          {options.nest, "nest"},
        {options.flatten, "flatten"},  {options.listLayers, "list-layers"},
        {options.jsonSeq, "json-seq"}, {options.regions, "regions"}};
    for (const auto& [set, name] : flags) {
        if (set) {
            text << name << ' ';
        }
    }
    // "name" counts as the default, so giving that very value reads the same as leaving the option
    // out.
    if (options.nameProperty != "name") {
        text << "name-property=" << options.nameProperty << ' ';
    }
    for (const std::string& layer : options.layers) {
        text << "layer=" << layer << ' ';
    }
    if (!options.units.empty()) {
        text << "units=" << options.units << ' ';
    }
    const std::pair<const std::string*, const char*> paths[] = {{&options.outputPath, "output"},
                                                                {&options.svgPath, "svg"},
                                                                {&options.htmlPath, "html"},
                                                                {&options.csvPath, "csv"}};
    for (const auto& [path, name] : paths) {
        if (!path->empty()) {
            text << name << '=' << *path << ' ';
        }
    }
    // The letters come in a fixed order, so "labels,box" gives "BL". A set that is present but has
    // no mark on would still print "marks=", which tells it from no set at all.
    if (options.marks) {
        const MarkSet& m = *options.marks;
        text << "marks=" << (m.box ? "B" : "") << (m.centroid ? "C" : "") << (m.longEdge ? "E" : "")
             << (m.closing ? "S" : "") << (m.labels ? "L" : "") << (m.arrows ? "A" : "") << ' ';
    }
    // Being optional, a tolerance of 0 would still be printed, unlike jobs and gap below, where 0
    // stands for unset. The stream's default format applies, hence 1e-6 reads back as "1e-06".
    if (options.curveTolerance) {
        text << "curve-tolerance=" << *options.curveTolerance << ' ';
    }
    if (options.jobs != 0) {
        text << "jobs=" << options.jobs << ' ';
    }
    if (options.gap != 0.0) {
        text << "gap=" << options.gap << ' ';
    }
    // Printed even without files, and with no space after it, so a line may end in "files:". The
    // brackets keep an empty argument visible, as "[]".
    text << "files:";
    for (const std::string& file : options.files) {
        text << " [" << file << ']';
    }
    return text.str();
}

// What each option sets and how values, repetitions, "-" and "--" are read. The messages of a
// command line that is refused are CliTest's.
TEST(OptionsTest, ReadsTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* options;
    };
    const Case cases[] = {
        {{"a.json"}, "files: [a.json]"},
        {{"--json", "--all", "--nest", "a.dxf"}, "json all nest files: [a.dxf]"},
        {{"--flatten", "a.dxf"}, "flatten files: [a.dxf]"},
        {{"--layer", "S-*", "a.dxf", "--layer=*SLAB"}, "layer=S-* layer=*SLAB files: [a.dxf]"},
        {{"--list-layers", "--json", "a.dxf"}, "json list-layers files: [a.dxf]"},
        {{"--name-property=a=b", "a.json"}, "name-property=a=b files: [a.json]"},
        {{"--units", "in", "a.dxf", "--units=us-ft"}, "units=us-ft files: [a.dxf]"},
        {{"--units=Gm", "a.json"}, "units=Gm files: [a.json]"},
        {{"--name-property", "id", "a.json"}, "name-property=id files: [a.json]"},
        // The last of an option given twice holds.
        {{"-o", "r.txt", "--output=s.txt", "a.json"}, "output=s.txt files: [a.json]"},
        // The next argument is the value whatever it looks like.
        {{"-o", "--json", "--svg", "-", "a.json"}, "output=--json svg=- files: [a.json]"},
        {{"--svg=p.svg", "--html", "p.html", "--marks", "labels,box", "a.json"},
         "svg=p.svg html=p.html marks=BL files: [a.json]"},
        {{"--marks=all", "a.json"}, "marks=BCESLA files: [a.json]"},
        {{"--curve-tolerance", "0.5", "a.dxf"}, "curve-tolerance=0.5 files: [a.dxf]"},
        {{"--curve-tolerance=1e-6", "a.dxf"}, "curve-tolerance=1e-06 files: [a.dxf]"},
        {{"-j", "1", "a.json"}, "jobs=1 files: [a.json]"},
        {{"--jobs=1024", "a.json"}, "jobs=1024 files: [a.json]"},
        {{"-j=0007", "a.json"}, "jobs=7 files: [a.json]"},
        {{"-", "a.json", ""}, "files: [-] [a.json] []"},
        {{"a.json", "--", "-o", "--", "-"}, "files: [a.json] [-o] [--] [-]"},
        // --help and --version need no file.
        {{"-h"}, "help files:"},
        {{"--version", "--json"}, "version json files:"},
        {{"--help", "--version", "a.json", "a.json"}, "help version files: [a.json] [a.json]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Describe returns a std::string, so this compares the characters and not the pointer.
        EXPECT_EQ(Describe(ParseOptions(c.args)), c.options);
    }
}

// Each entry of the table names its option once, among all options, and sets something.
TEST(OptionsTest, EveryOptionIsStatedWhole) {
    std::set<std::string> names;
    // The same file name is given here and in the loop, so a differing description can only come
    // from the option under test.
    const std::string unset = Describe(ParseOptions({"a.json"}));
    for (const OptionDefinition& definition : OptionTable()) {
        SCOPED_TRACE(definition.longName);
        EXPECT_TRUE(std::regex_match(definition.longName, std::regex("--[a-z][a-z-]*")));
        // insert reports false in its second member when the name is already there; long and short
        // names share the one set.
        EXPECT_TRUE(names.insert(definition.longName).second);
        if (!definition.shortName.empty()) {
            EXPECT_TRUE(std::regex_match(definition.shortName, std::regex("-[a-z]")));
            EXPECT_TRUE(names.insert(definition.shortName).second);
        }
        // An option has both texts about its value or neither.
        EXPECT_EQ(definition.valueWhat.empty(), definition.valueName.empty());
        EXPECT_FALSE(definition.help.empty());
        EXPECT_NE(definition.help.back(), '\n');
        // One cell of a Markdown table.
        EXPECT_FALSE(definition.document.empty());
        // A bar would end the cell early, and a line break would end the row.
        EXPECT_THAT(definition.document, Not(HasSubstr("|")));
        EXPECT_THAT(definition.document, Not(HasSubstr("\n")));
        ASSERT_NE(definition.apply, nullptr);
        std::vector<std::string> args = {definition.longName};
        // "2" serves every option that takes a value, except the two that get a word here. A new
        // option that refuses "2" needs a branch of its own.
        if (!definition.valueName.empty()) {
            args.push_back(definition.longName == "--marks"   ? "box"
                           : definition.longName == "--units" ? "in"
                                                              : "2");
        }
        args.push_back("a.json");
        // This also guards Describe: an option whose field it does not print leaves the text equal
        // to unset and fails here. The value chosen above must therefore differ from the option's
        // default.
        EXPECT_NE(Describe(ParseOptions(args)), unset);
    }
}

// --help lists the options in the table's order, an entry each, its names first on its line.
TEST(OptionsTest, HelpListsEveryOption) {
    const std::string help = UsageText();
    std::size_t from = help.find("\nOptions:\n");
    ASSERT_NE(from, std::string::npos);
    for (const OptionDefinition& definition : OptionTable()) {
        // An entry with short name -x, long name --xx and value V is sought as a line break, two
        // spaces, "-x, --xx V" and two more spaces. The closing spaces matter: without them
        // "--json" would also match the start of "--json-seq".
        const std::string names =
            "\n  " + (definition.shortName.empty() ? "" : definition.shortName + ", ") +
            definition.longName + (definition.valueName.empty() ? "" : " ") + definition.valueName +
            "  ";
        const std::size_t at = help.find(names, from);
        EXPECT_NE(at, std::string::npos) << names;
        // After a miss, at + 1 wraps round to 0 and the whole text is searched, so an entry that
        // stands too early is reported here as well.
        EXPECT_EQ(help.find(names, at + 1), std::string::npos) << names;
        // A miss leaves the starting point alone, so one absent entry does not make the later ones
        // fail.
        from = at == std::string::npos ? from : at + 1;
    }
}

// The documents show the table the options make. When an option changes, this fails and says
// what docs/tool.md's table should now read.
TEST(OptionsTest, DocumentsShowTheOptionTable) {
    const std::string begin = "<!-- options:begin -->";
    const std::string end = "<!-- options:end -->";
    const std::string document = testing::ReadFile(TAMO_TOOL_DOCUMENT);
    const std::size_t first = document.find(begin + "\n");
    const std::size_t last = document.find(end + "\n");
    // Must stop the test on failure, since the subtraction below needs both positions found and in
    // this order.
    ASSERT_TRUE(first != std::string::npos && last != std::string::npos && first < last)
        << TAMO_TOOL_DOCUMENT << " has no lines " << begin << " and " << end
        << " around the option table";
    // Skips the marker and its line break: the marker has 22 characters, so one found at 100 puts
    // the start at 123. The slice runs right up to the end marker, so a line break before that
    // marker belongs to the compared text.
    const std::size_t start = first + begin.size() + 1;
    const std::string table = document.substr(start, last - start);
    EXPECT_EQ(table, OptionTableMarkdown())
        << TAMO_TOOL_DOCUMENT
        << "'s option table is not the one the options in tools/tamo-polygon/src/cli/Options.cpp "
           "make; between its lines "
        << begin << " and " << end << " it should read:\n"
        << OptionTableMarkdown();
}

}  // namespace
}  // namespace tamo::tool
