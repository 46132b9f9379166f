#include "cli/Cli.h"

#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Lines;
using ::testing::Not;
using testing::NoteLines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::ScratchDir;
using ::testing::StartsWith;
using testing::WriteFile;
namespace fs = std::filesystem;

const char* const kSquare =
    R"({"polygons": [{"name": "c", "loops": [{"vertices": [[0, 0], [400, 0], [400, 400], [0, 400]]}]}]})";

std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(CliTest, BadOptionsGiveOneLineWithAHint) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "no input file"},
        {{"--bogus", "a.json"}, "unknown option '--bogus'"},
        {{"a.json", "--svg"}, "option '--svg' needs a file name"},
        {{"--output=", "a.json"}, "option '--output' needs a file name"},
        {{"--json=yes", "a.json"}, "option '--json' takes no value"},
        {{"--version=", "a.json"}, "option '--version' takes no value"},
        // Options are not run together, and --help shows no help for a line it would refuse.
        {{"-j4", "a.json"}, "unknown option '-j4'"},
        {{"--=x", "a.json"}, "unknown option '--'"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        {{"--jobs", "0", "a.json"},
         "option '--jobs' needs a whole number of jobs from 1 to 1024, not '0'"},
        {{"-j=1025", "a.json"},
         "option '-j' needs a whole number of jobs from 1 to 1024, not '1025'"},
        {{"--jobs=-3", "a.json"},
         "option '--jobs' needs a whole number of jobs from 1 to 1024, not '-3'"},
        {{"a.json", "--jobs"}, "option '--jobs' needs a whole number of jobs from 1 to 1024"},
        {{"a.json", "--name-property"}, "option '--name-property' needs a property name"},
        {{"--curve-tolerance", "1e-7", "a.dxf"},
         "option '--curve-tolerance' needs a length in millimetres, at least 1e-6, not '1e-7'"},
        {{"--curve-tolerance=0", "a.dxf"},
         "option '--curve-tolerance' needs a length in millimetres, at least 1e-6, not '0'"},
        {{"--curve-tolerance=nan", "a.dxf"},
         "option '--curve-tolerance' needs a length in millimetres, at least 1e-6, not 'nan'"},
        {{"--curve-tolerance=inf", "a.dxf"},
         "option '--curve-tolerance' needs a length in millimetres, at least 1e-6, not 'inf'"},
        {{"--curve-tolerance=0.1mm", "a.dxf"},
         "option '--curve-tolerance' needs a length in millimetres, at least 1e-6, not '0.1mm'"},
        {{"a.dxf", "--curve-tolerance"},
         "option '--curve-tolerance' needs a length in millimetres, at least 1e-6"},
        {{"a.dxf", "--layer"}, "option '--layer' needs a layer name or pattern"},
        {{"--layer=", "a.dxf"}, "option '--layer' needs a layer name or pattern"},
        {{"--nest=1", "a.dxf"}, "option '--nest' takes no value"},
        {{"--all=1", "a.json"}, "option '--all' takes no value"},
        // Unit names are compared exactly: "MM" is none.
        {{"--units", "MM", "a.dxf"},
         "option '--units' needs a unit (in, ft, mi, mm, cm, m, km, uin, mil, yd, angstrom, nm, "
         "um, dm, dam, hm, Gm, us-ft, us-in, us-yd, us-mi), not 'MM'"},
        {{"a.dxf", "--units"}, "option '--units' needs a unit"},
        {{"--marks", "box,dots", "a.json"},
         "option '--marks': unknown mark 'dots' (marks: box, centroid, long-edge, closing, labels, "
         "arrows, all)"},
    };
    for (const Case& c : cases) {
        const testing::RunResult result = RunInProcess(c.args);
        EXPECT_EQ(result.status, kExitBadInput) << c.message;
        EXPECT_EQ(result.err,
                  std::string("tamo-polygon: ") + c.message + " (try 'tamo-polygon --help')\n");
        EXPECT_EQ(result.out, "");
    }
}

// --curve-tolerance reaches the DXF reader: its note names the tolerance, and a looser one
// fits the same curves with fewer arcs.
TEST(CliTest, CurveToleranceReachesTheDxfReader) {
    const std::string drawing = TAMO_DXF_TEST_DIR "/drawings/curves.dxf";
    const auto edges = [](const std::string& report) {
        long count = 0;
        const json parsed = json::parse(report);
        for (const auto& polygon : parsed.at("polygons")) {
            for (const auto& loop : polygon.at("loops")) {
                count += loop.at("curveCount").get<long>();
            }
        }
        return count;
    };
    const testing::RunResult fine = RunInProcess({"--json", drawing});
    const testing::RunResult coarse = RunInProcess({"--json", "--curve-tolerance=1", drawing});
    ASSERT_EQ(fine.status, kExitOk) << fine.err;
    ASSERT_EQ(coarse.status, kExitOk) << coarse.err;
    EXPECT_THAT(json::parse(fine.out)["notes"].dump(),
                HasSubstr("approximated by circular arcs within 0.01 mm"));
    EXPECT_THAT(json::parse(coarse.out)["notes"].dump(),
                HasSubstr("approximated by circular arcs within 1 mm"));
    EXPECT_LT(edges(coarse.out), edges(fine.out));
}

TEST(CliTest, HelpAndVersion) {
    const testing::RunResult help = RunInProcess({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_THAT(help.out, StartsWith("Usage: tamo-polygon [options] FILE...\n"));
    for (const char* option :
         {"--json", "--output FILE", "--svg FILE", "--layer PATTERN", "--nest", "--version"}) {
        EXPECT_THAT(help.out, HasSubstr(option));
    }
    const testing::RunResult version = RunInProcess({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    EXPECT_EQ(version.out, std::string("tamo-polygon ") + TAMO_EXPECTED_VERSION + "\n");
}

// Every kind of bad input stops the run with one line and exit status 2, and leaves the output
// files as they were: the old report is not replaced, no picture or temporary file appears.
TEST(CliTest, BadInputWritesNothing) {
    // Deep enough to overflow the stack of anything that walks it recursively.
    const std::string kDeeplyNested = R"({"polygons": [{"loops": [{"vertices": [[0, 0], )" +
                                      std::string(200000, '[') + std::string(200000, ']') +
                                      "]}]}]}";
    struct Case {
        const char* what;
        const char* text;  // the input file's content; null: no such file
        // The whole message; one that ends in "malformed JSON: " goes on with the JSON parser's
        // own words, which are the parser's to choose.
        const char* message;
    };
    const char* const kParserSays = "malformed JSON: ";
    const Case cases[] = {
        {"missing file", nullptr, "in.json: cannot open: No such file or directory"},
        {"malformed JSON", "{\"polygons\": [\n  {\"name\": \"a\",, }]}",
         "in.json:2:16: malformed JSON: "},
        {"plan out of shape",
         R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [1, null]]}]}]})",
         "in.json: polygon 0 \"a\", loop 0, vertex 1: y must be a number, not null"},
        {"absurd coordinate",
         R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [1e10, 0]]}]}]})",
         "in.json: polygon 0 \"a\", loop 0, vertex 1: x 10000000000.0 is beyond +/-1e9 mm"},
        {"non-finite number",
         R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [1e400, 0]]}]}]})",
         "in.json:1:62: malformed JSON: "},
        {"deeply nested", kDeeplyNested.c_str(),
         "in.json:1:298: nested deeper than 256 levels of arrays and objects, the most the reader "
         "takes"},
        {"empty loop", R"({"polygons": [{"name": "a", "loops": [{"vertices": []}]}]})",
         "in.json: polygon 0 \"a\", loop 0: the loop is empty (no vertices)"},
        // The fault is in the second polygon: the first one's answers are not written either.
        {"fault after good polygons",
         R"({"polygons": [{"loops": [{"vertices": [[0, 0], [1, 0], [1, 1]]}]}, {"loops": 3}]})",
         "in.json: polygon 1: \"loops\" must be an array, not 3"},
    };
    // A folder per case, since Windows cannot remove the current folder.
    const fs::path scratch = ScratchDir();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratch / std::to_string(number++);
        fs::create_directory(dir);
        WriteFile(dir / "good.json", kSquare);
        WriteFile(dir / "report.txt", "old report");
        if (c.text != nullptr) {
            WriteFile(dir / "in.json", c.text);
        }
        const std::set<std::string> before = FilesIn(dir);
        fs::current_path(dir);

        const testing::RunResult result =
            RunInProcess({"-o", "report.txt", "--svg", "plan.svg", "good.json", "in.json"});

        EXPECT_EQ(result.status, kExitBadInput);
        const std::string message = std::string("tamo-polygon: error: ") + c.message;
        if (std::strstr(c.message, kParserSays) != nullptr) {
            ASSERT_THAT(result.err, StartsWith(message));
            const std::string words = result.err.substr(message.size());
            EXPECT_GT(words.size(), 1u) << "no words of the parser's";
            EXPECT_EQ(words.find('\n'), words.size() - 1) << "not one line";
            // The place is the reader's, said once.
            EXPECT_THAT(words, Not(HasSubstr("column")));
        } else {
            EXPECT_EQ(result.err, message + "\n");
        }
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FilesIn(dir), before);
        EXPECT_EQ(ReadFile(dir / "report.txt"), "old report");
    }
}

// A drawing's faults, one of each kind, end the run as a plan's do: one line naming the file, the
// line in it and why, exit status 2, the outputs as they were (the square before the fault
// included).
TEST(CliTest, BadDrawingsWriteNothing) {
    const std::string head = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n";
    const std::string entities = "0\nSECTION\n2\nENTITIES\n";
    const std::string square =
        "0\nLWPOLYLINE\n5\nA1\n8\nS-SLAB\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1000\n20\n0\n10\n1000\n"
        "20\n1000\n10\n0\n20\n1000\n";
    const std::string end = "0\nENDSEC\n0\nEOF\n";
    const auto drawing = [&](const std::string& more, const std::string& blocks = "") {
        return head + blocks + entities + square + more + end;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"truncated", head + entities + square,
         "in.dxf:40: truncated: the section begun at line 11 has no ENDSEC"},
        {"group code not a number", drawing("0\nLINE\nx8\nL\n"),
         "in.dxf:43: group code must be an integer, not \"x8\""},
        {"value not a number", drawing("0\nLINE\n5\n2F\n10\n1,5\n"),
         "in.dxf:45: LINE #2F: group 10 must be a finite number, not \"1,5\""},
        {"entity without its closing",
         drawing("0\nPOLYLINE\n5\n7\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nLINE\n"),
         "in.dxf:53: POLYLINE #7: POLYLINE without SEQEND (found \"LINE\")"},
        {"block that inserts itself",
         drawing(
             "0\nINSERT\n5\n9\n2\nLOOP\n",
             "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nLOOP\n10\n0\n20\n0\n0\nINSERT\n5\n8\n2\nloop\n"
             "0\nENDBLK\n0\nENDSEC\n"),
         "in.dxf:23: INSERT #8: block \"LOOP\" inserts itself"},
        {"huge count", drawing("0\nLWPOLYLINE\n5\n6\n90\n99999999999\n"),
         "in.dxf:45: LWPOLYLINE #6: vertex count 99999999999 beyond 1000000"},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22),
         "in.dxf: binary DXF is not read; save the drawing as ASCII DXF"},
    };
    const fs::path scratch = ScratchDir();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratch / std::to_string(number++);
        fs::create_directory(dir);
        WriteFile(dir / "report.txt", "old report");
        WriteFile(dir / "in.dxf", c.text);
        const std::set<std::string> before = FilesIn(dir);
        fs::current_path(dir);

        const testing::RunResult result = RunInProcess(
            {"-o", "report.txt", "--svg", "plan.svg", "--html", "plan.html", "in.dxf"});

        EXPECT_EQ(result.status, kExitBadInput);
        EXPECT_EQ(result.err, std::string("tamo-polygon: error: ") + c.message + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FilesIn(dir), before);
        EXPECT_EQ(ReadFile(dir / "report.txt"), "old report");
    }
}

// The example drawing: its polygons in the reader's order, each with its layer; --layer picks
// layers as CAD users write them, --nest makes the opening the slab's hole, and standard input
// reads the same as the file.
TEST(CliTest, ReadsDrawingsByLayerNestedOrNot) {
    const std::string file = TAMO_EXAMPLES_DIR "/slab-plan.dxf";
    const auto polygons = [](const testing::RunResult& result, int status = kExitOk) {
        EXPECT_EQ(result.status, status) << result.err;
        std::vector<std::string> found;
        const json report = json::parse(result.out);
        for (const json& polygon : report["polygons"]) {
            found.push_back(polygon["name"].get<std::string>() + " [" +
                            polygon["layer"].get<std::string>() + "] " +
                            std::to_string(polygon["loopCount"].get<int>()));
        }
        return found;
    };
    EXPECT_THAT(
        polygons(RunInProcess({"--json", file})),
        ElementsAre("S-OPEN #37 [S-OPEN] 1", "S-EDGE #38 [S-EDGE] 1", "S-EDGE #39 [S-EDGE] 1",
                    "S-COL #3A/36 [S-COL] 1", "S-COL #3C/36 [S-COL] 1", "S-COL #3E/36 [S-COL] 1",
                    "S-SLAB #40 [S-SLAB] 1"));
    EXPECT_THAT(
        polygons(RunInProcess({"--json", "--nest", file})),
        ElementsAre("S-EDGE #38 [S-EDGE] 1", "S-EDGE #39 [S-EDGE] 1", "S-COL #3A/36 [S-COL] 1",
                    "S-COL #3C/36 [S-COL] 1", "S-COL #3E/36 [S-COL] 1", "S-SLAB #40 [S-SLAB] 2"));
    EXPECT_THAT(
        polygons(RunInProcess({"--json", "--layer", "s-col", file})),
        ElementsAre("S-COL #3A/36 [S-COL] 1", "S-COL #3C/36 [S-COL] 1", "S-COL #3E/36 [S-COL] 1"));

    // Patterns add up; one that selects nothing is noted in the report (alone), and
    // since it matches no layer at all the run ends with a status of its own (LayerCheckTest).
    const testing::RunResult picked =
        RunInProcess({"--json", "--layer=S-?DGE", "--layer", "*SLAB", "--layer", "S-SLB*", file});
    EXPECT_THAT(
        polygons(picked, kExitUnmatchedLayer),
        ElementsAre("S-EDGE #38 [S-EDGE] 1", "S-EDGE #39 [S-EDGE] 1", "S-SLAB #40 [S-SLAB] 1"));
    const std::string note = file + ": --layer \"S-SLB*\" matches no polygon's layer";
    EXPECT_EQ(NoteLines(json::parse(picked.out)["notes"]), std::vector<std::string>{note});
    EXPECT_EQ(json::parse(picked.out)["notes"][0]["code"], "unmatched-layer");
    EXPECT_THAT(picked.err, Not(HasSubstr("note")));

    const testing::RunResult fromFile = RunInProcess({"--json", "--nest", file});
    const testing::RunResult fromInput =
        RunInProcess({"--json", "--nest", "-"}, ReadFile(fs::path(file)));
    EXPECT_EQ(polygons(fromInput), polygons(fromFile));
    EXPECT_EQ(json::parse(fromInput.out)["polygons"][0]["source"], "<stdin>");
}

// The tool joins a drawing's lines within the platform's length tolerance (1 mm), not within
// its smallest model size: the second line starting `gap` above the first one's end.
TEST(CliTest, JoinsDrawnLinesWithinTheLengthTolerance) {
    struct Case {
        const char* gap;
        std::vector<int> vertexCounts;  // per polygon
    };
    const Case cases[] = {
        {"1", {3}},
        {"1.5", {2, 2}},
    };
    const fs::path dir = ScratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        WriteFile(dir / "in.dxf",
                  std::string("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                              "0\nSECTION\n2\nENTITIES\n"
                              "0\nLINE\n5\n1\n8\nW\n10\n0\n20\n0\n11\n1000\n21\n0\n"
                              "0\nLINE\n5\n2\n8\nW\n10\n1000\n20\n") +
                      c.gap + "\n11\n1000\n21\n1000\n0\nENDSEC\n0\nEOF\n");
        const testing::RunResult result = RunInProcess({"--json", (dir / "in.dxf").string()});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const json report = json::parse(result.out);
        std::vector<int> vertexCounts;
        for (const json& polygon : report["polygons"]) {
            EXPECT_FALSE(polygon["loops"][0]["closed"].get<bool>());
            vertexCounts.push_back(polygon["loops"][0]["vertexCount"].get<int>());
        }
        EXPECT_EQ(vertexCounts, c.vertexCounts);
    }
}

// Plans and GeoJSON have no layers and their polygons their loops: the DXF options leave them
// whole, and say so once per file.
TEST(CliTest, DrawingOptionsOnAPlanAreNotedAndLeaveItWhole) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "good.json", kSquare);
    const std::string good = (dir / "good.json").string();

    const testing::RunResult result =
        RunInProcess({"--json", "--layer", "S-*", "--nest", "--flatten", good});

    EXPECT_EQ(result.status, kExitOk) << result.err;
    const json report = json::parse(result.out);
    ASSERT_EQ(report["polygons"].size(), 1u);
    EXPECT_EQ(report["polygons"][0]["name"], "c");
    EXPECT_TRUE(report["polygons"][0]["layer"].is_null());
    for (const json& note : report["notes"]) {
        EXPECT_EQ(note["code"], "option-not-used");
        EXPECT_EQ(note["source"], good);
        EXPECT_TRUE(note["place"].is_null());
    }
    EXPECT_EQ(NoteLines(report["notes"]),
              std::vector<std::string>(
                  {good + ": not DXF, so --layer is not used (a plan or GeoJSON has no "
                          "layers)",
                   good + ": not DXF, so --nest is not used (a plan's or GeoJSON's "
                          "polygons have their loops already)",
                   good + ": not DXF, so --flatten is not used (a plan's or GeoJSON's "
                          "loops are flat)"}));
    EXPECT_EQ(result.err, "");

    const testing::RunResult plain = RunInProcess({"--json", good});
    EXPECT_EQ(json::parse(plain.out)["polygons"], report["polygons"]);
    EXPECT_EQ(plain.err, "");
}

TEST(CliTest, UnwritableOutputsAndUnreadableInputsAreBadInputToo) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "good.json", kSquare);
    fs::create_directory(dir / "folder");
    const std::string good = (dir / "good.json").string();
    const std::string folder = (dir / "folder").string();
    const std::string missing = (dir / "no" / "such" / "plan.svg").string();

    const testing::RunResult intoMissing = RunInProcess({"--svg", missing, good});
    EXPECT_EQ(intoMissing.status, kExitBadInput);
    EXPECT_EQ(intoMissing.err,
              "tamo-polygon: error: " + missing + ": cannot write: No such file or directory\n");

    const testing::RunResult ontoFolder = RunInProcess({"-o", folder, good});
    EXPECT_EQ(ontoFolder.status, kExitBadInput);
    EXPECT_EQ(ontoFolder.err, "tamo-polygon: error: " + folder + ": cannot write: is a folder\n");

    const testing::RunResult fromFolder = RunInProcess({folder});
    EXPECT_EQ(fromFolder.status, kExitBadInput);
    EXPECT_EQ(fromFolder.err, "tamo-polygon: error: " + folder + ": cannot read: is a folder\n");
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"folder", "good.json"}));
}

TEST(CliTest, WritesReportAndPictureWhole) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "good.json", kSquare);
    WriteFile(dir / "report.json", "old report");
    fs::current_path(dir);

    const testing::RunResult result =
        RunInProcess({"--json", "--output=report.json", "--svg=plan.svg", "good.json"});

    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"good.json", "plan.svg", "report.json"}));
    const json report = json::parse(ReadFile(dir / "report.json"));
    ASSERT_EQ(report["polygons"].size(), 1u);
    EXPECT_EQ(report["polygons"][0]["loops"][0]["centroid"], json::array({200.0, 200.0}));
    EXPECT_THAT(ReadFile(dir / "plan.svg"), HasSubstr("id=\"p0-l0-centroid\""));
}

TEST(CliTest, ReadsStandardInputAndReportsWarningsWhereTheyBelong) {
    const std::string plan = R"({"polygons": [
        {"name": "ok", "loops": [{"vertices": [[0, 0], [10, 0], [10, 10]]}]},
        {"name": "shim", "loops": [{"vertices": [[0, 0], [10, 0]]},
                                   {"closed": false, "vertices": [[0, 5], [300, 5], [300, 5.5]]}]}]})";

    const testing::RunResult result = RunInProcess({"--json", "-"}, plan);

    EXPECT_EQ(result.status, kExitOk);
    // The warning is in the report alone: the library's line unchanged, its code and the
    // sentence for people beside it.
    EXPECT_EQ(result.err, "");

    const json report = json::parse(result.out);
    ASSERT_EQ(report["polygons"].size(), 2u);
    EXPECT_EQ(report["polygons"][0]["source"], "<stdin>");
    EXPECT_TRUE(report["polygons"][0]["warnings"].empty());
    const json& warnings = report["polygons"][1]["warnings"];
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["loop"], 1);
    EXPECT_THAT(warnings[0]["text"].get<std::string>(), StartsWith("warning: "));
    EXPECT_THAT(warnings[0]["text"].get<std::string>(),
                HasSubstr("tamo::TamoPolygonUtil::MakeCurveClosed: "
                          "\xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
                          "1mm [shuttering-loop-closing, "));
    EXPECT_EQ(warnings[0]["code"], "narrow-closing");
    EXPECT_EQ(warnings[0]["sentence"],
              "\"shim\", loop 1: the library does not close this open loop: closed, it would be "
              "no wider than 1 mm one way [narrow-closing]");
}

// Polygons of very different cost, warnings among them, and notes between them: any number of
// jobs writes what one job writes, byte for byte, on both streams and in both report formats.
// Standard output gets the JSON report as it is made: a fault late in the input ends it after the
// polygons before the fault, the same for any number of jobs, and the run fails. The --wide
// table, which starts with its summary of the whole input, is not written at all then; the
// summary, written as it comes, ends after the polygons before the fault, without totals.
TEST(CliTest, AFaultLateInTheInputLeavesStandardOutputAsFarAsItGot) {
    json polygons = json::array();
    const int good = 40;
    for (int i = 0; i < good; ++i) {
        polygons.push_back({{"name", "slab " + std::to_string(i)},
                            {"loops", {{{"vertices", {{0, 0}, {4000, 0}, {4000, 3000}}}}}}});
    }
    polygons.push_back({{"name", "bad"}, {"loops", 3}});
    const std::string input = json{{"polygons", polygons}}.dump();
    const std::string error =
        "tamo-polygon: error: <stdin>: polygon 40 \"bad\": \"loops\" must be an array, not 3\n";

    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "json" : "table");
        std::vector<std::string> args = {"-j", "1", "-"};
        args.insert(args.begin(), asJson ? "--json" : "--wide");
        const testing::RunResult one = RunInProcess(args, input);
        EXPECT_EQ(one.status, kExitBadInput);
        EXPECT_EQ(one.err, error);
        if (asJson) {
            // Every polygon before the fault, and no end.
            EXPECT_THAT(one.out, HasSubstr("\"name\": \"slab 39\""));
            EXPECT_THAT(one.out, ::testing::Not(HasSubstr("bad")));
            EXPECT_THAT(one.out, ::testing::Not(HasSubstr("\"notes\"")));
        } else {
            EXPECT_EQ(one.out, "");
        }
        args[args.size() - 2] = "4";
        const testing::RunResult four = RunInProcess(args, input);
        EXPECT_EQ(four.status, kExitBadInput);
        EXPECT_EQ(four.out, one.out);
        EXPECT_EQ(four.err, error);
    }
    const testing::RunResult summary = RunInProcess({"-j", "4", "-"}, input);
    EXPECT_EQ(summary.status, kExitBadInput);
    EXPECT_EQ(summary.err, error);
    EXPECT_THAT(summary.out, HasSubstr("\n  slab 39 "));
    EXPECT_THAT(summary.out, ::testing::Not(HasSubstr("bad")));
    EXPECT_THAT(summary.out, ::testing::Not(HasSubstr("totals")));
}

// GeoJSON features named by the property asked for; every polygon in the table with --all.
TEST(CliTest, NamesFeaturesByTheChosenPropertyAndShowsAllWhenAsked) {
    const std::string input =
        R"({"type": "FeatureCollection", "features": [{"type": "Feature", "id": 7,
        "properties": {"name": "n", "code": "DE"}, "geometry": {"type": "Polygon",
        "coordinates": [[[0, 0], [4000, 0], [4000, 3000], [0, 0]]]}}]})";
    const testing::RunResult named =
        RunInProcess({"--wide", "--name-property", "code", "--all", "-"}, input);
    ASSERT_EQ(named.status, kExitOk) << named.err;
    EXPECT_THAT(named.out, HasSubstr("\npolygon 0 \"DE\" in <stdin>\n"));
    EXPECT_THAT(named.out, HasSubstr("below: every polygon (--all)"));
    const testing::RunResult byId = RunInProcess({"--json", "--name-property=kind", "-"}, input);
    ASSERT_EQ(byId.status, kExitOk) << byId.err;
    EXPECT_EQ(json::parse(byId.out)["polygons"][0]["name"], "7");
    // Nothing to report in this one: without --all, the summary only.
    const testing::RunResult quiet = RunInProcess({"--wide", "-"}, input);
    EXPECT_THAT(quiet.out, ::testing::Not(HasSubstr("polygon 0")));
}

TEST(CliTest, AnyNumberOfJobsWritesWhatOneJobWrites) {
    json polygons = json::array();
    for (int i = 0; i < 300; ++i) {
        json loops = json::array();
        loops.push_back({{"vertices", {{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}}}});
        // A few polygons with many holes, so that later polygons finish first on other threads.
        const int holes = i % 97 == 0 ? 300 : i % 4;
        for (int h = 0; h < holes; ++h) {
            const double x = 10.0 + (h % 30) * 3000.0;
            const double y = 10.0 + (h / 30) * 3000.0;
            if (h % 4 == 1) {
                // An open chain narrower than a millimetre: the library refuses to close it.
                loops.push_back(
                    {{"closed", false}, {"vertices", {{x, y}, {x + 300, y}, {x + 300, y + 0.5}}}});
            } else {
                loops.push_back(
                    {{"vertices", {{x, y}, {x, y + 1000}, {x + 1000, y + 1000}, {x + 1000, y}}}});
            }
        }
        polygons.push_back({{"name", "slab " + std::to_string(i)}, {"loops", loops}});
    }
    json features = json::array();
    for (int i = 0; i < 60; ++i) {
        const double x = i * 1000.0;
        features.push_back(
            {{"type", "Feature"},
             {"properties", nullptr},
             {"geometry",
              i % 7 == 3
                  ? json{{"type", "LineString"}, {"coordinates", {{x, 0}, {x + 1, 1}}}}
                  : json{{"type", "Polygon"},
                         {"coordinates", {{{x, 0}, {x + 600, 0}, {x + 600, 400}, {x, 0}}}}}}});
    }
    const fs::path dir = ScratchDir();
    WriteFile(dir / "plan.json", json{{"polygons", polygons}}.dump());
    const std::string geoJson = json{{"type", "FeatureCollection"}, {"features", features}}.dump();
    const std::string plan = (dir / "plan.json").string();

    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "json" : "table");
        std::vector<std::string> args = {"-j", "1", plan, "-", plan};
        if (asJson) {
            args.insert(args.begin(), "--json");
        }
        const testing::RunResult one = RunInProcess(args, geoJson);
        ASSERT_EQ(one.status, kExitOk) << one.err;
        EXPECT_THAT(one.out, HasSubstr("narrow-closing"));
        EXPECT_THAT(one.out, HasSubstr("LineString skipped"));
        for (const char* jobs : {"2", "7", "64"}) {
            SCOPED_TRACE(jobs);
            args[args.size() - 4] = jobs;
            const testing::RunResult many = RunInProcess(args, geoJson);
            EXPECT_EQ(many.status, kExitOk);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
        }
    }
}

// Thousands of features go through one at a time; a terminal sees one progress line, rewritten
// in place and cleared at the end, and nothing of it reaches a log.
TEST(CliTest, LargeGeoJsonWithProgress) {
    const int count = 3000;
    json features = json::array();
    for (int i = 0; i < count; ++i) {
        const double x = (i % 100) * 1000.0;
        const double y = (i / 100) * 1000.0;
        features.push_back(
            {{"type", "Feature"},
             {"properties", {{"name", "pad " + std::to_string(i)}}},
             {"geometry",
              {{"type", "Polygon"},
               {"coordinates",
                {{{x, y}, {x + 600, y}, {x + 600, y + 400}, {x, y + 400}, {x, y}}}}}}});
    }
    features.push_back({{"type", "Feature"},
                        {"properties", nullptr},
                        {"geometry", {{"type", "Point"}, {"coordinates", {0, 0}}}}});
    const std::string input = json{{"type", "FeatureCollection"}, {"features", features}}.dump();

    const testing::RunResult quiet = RunInProcess({"--json", "-"}, input, false);
    ASSERT_EQ(quiet.status, kExitOk);
    EXPECT_EQ(quiet.err, "");
    const json report = json::parse(quiet.out);
    EXPECT_EQ(NoteLines(report["notes"]),
              std::vector<std::string>({"<stdin>: feature 3000: Point skipped (only Polygon "
                                        "and MultiPolygon are read)"}));
    ASSERT_EQ(report["polygons"].size(), static_cast<std::size_t>(count));
    const json& last = report["polygons"][count - 1];
    EXPECT_EQ(last["name"], "pad 2999");
    EXPECT_EQ(last["index"], count - 1);
    EXPECT_EQ(last["loops"][0]["centroid"], json::array({99300.0, 29200.0}));

    const testing::RunResult shown = RunInProcess({"--json", "-"}, input, true);
    ASSERT_EQ(shown.status, kExitOk);
    EXPECT_EQ(shown.out, quiet.out);
    EXPECT_THAT(shown.err, HasSubstr("\rtamo-polygon: <stdin>: 1 polygon done\r"));
    EXPECT_THAT(shown.err, HasSubstr("\rtamo-polygon: <stdin>: 3000 polygons done\r"));
    EXPECT_THAT(shown.err, HasSubstr("\r\033[K"));
    // Apart from the progress, nothing remains: the note is in the report alone.
    std::string rest = shown.err;
    rest =
        std::regex_replace(rest, std::regex("\rtamo-polygon: <stdin>: [0-9]+ polygons? done"), "");
    rest = std::regex_replace(rest, std::regex("\r\033\\[K"), "");
    EXPECT_EQ(rest, quiet.err);
}

#ifndef _WIN32
// A table too large for memory that cannot be held in a temporary file either (here: $TMPDIR
// names no folder) is an output that cannot be written: exit 2 and one line, no table at all.
TEST(CliTest, ATableThatCannotBeHeldIsAnOutputError) {
    std::string plan = R"({"polygons": [)";
    for (int i = 0; i < 20000; ++i) {
        const std::string x = std::to_string(i % 100 * 10);
        const std::string y = std::to_string(i / 100 * 10);
        const std::string x5 = std::to_string(i % 100 * 10 + 5);
        const std::string y5 = std::to_string(i / 100 * 10 + 5);
        plan += std::string(i == 0 ? "" : ",") + R"({"name": "p)" + std::to_string(i) +
                R"(", "loops": [{"vertices": [[)" + x + "," + y + "], [" + x5 + "," + y + "], [" +
                x5 + "," + y5 + "], [" + x + "," + y5 + "]]}]}";
    }
    plan += "]}";
    const fs::path dir = ScratchDir();
    WriteFile(dir / "plan.json", plan);
    const std::string path = (dir / "plan.json").string();
    const testing::RunResult whole = RunInProcess({"--wide", "--jobs", "1", "--all", path});
    ASSERT_EQ(whole.status, kExitOk) << whole.err;
    ASSERT_GT(whole.out.size(), std::size_t{4} << 20);  // beyond what is held in memory

    const char* const old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", (dir / "missing").c_str(), 1);
    const testing::RunResult run = RunInProcess({"--wide", "--jobs", "1", "--all", path});
    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_EQ(run.err,
              "tamo-polygon: error: the table: cannot write: no room for it in a temporary file: " +
                  std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_EQ(run.out, "");
}

// A FIFO named as both the input and an output: opening it for writing would wait for a reader,
// which is the run itself. It is refused before anything is opened. (The child's alarm turns the
// old hang into a failure.)
TEST(CliTest, AFifoThatIsAlsoTheInputIsRefused) {
    const fs::path fifo = ScratchDir() / "plan.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string path = fifo.string();
    for (const char* option : {"-o", "--svg", "--html"}) {
        SCOPED_TRACE(option);
        EXPECT_EXIT(
            {
                alarm(30);
                const testing::RunResult run = RunInProcess({option, path, path});
                const bool refused = run.status == kExitBadInput &&
                                     run.err == "tamo-polygon: error: " + path +
                                                    ": cannot write: same file as the input " +
                                                    path + "\n";
                std::_Exit(refused ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
#endif

}  // namespace
}  // namespace tamo::tool
