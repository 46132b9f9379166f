// --list-layers and the check of --layer patterns, through the whole command line, on the
// drawings ezdxf wrote (tests/dxf/make_drawings.py) against ezdxf's reading of what they hold;
// and the reader's sink that both are made from.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "readers/DxfReader.h"
#include "views/LayerListing.h"

namespace tamo::tool {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::ScratchDir;
using testing::WriteFile;
namespace fs = std::filesystem;

const char* const kSquare =
    R"({"polygons": [{"name": "c", "loops": [{"vertices": [[0, 0], [400, 0], [400, 400], [0, 400]]}]}]})";

std::string Drawing(const std::string& name) {
    return TAMO_DXF_TEST_DIR "/drawings/" + name;
}

// Each drawing's reference (references.json, example-reference.json) with its path.
std::vector<std::pair<std::string, json>> References() {
    std::vector<std::pair<std::string, json>> references;
    std::ifstream in(TAMO_DXF_TEST_DIR "/references.json");
    const json all = json::parse(in);
    for (const json& drawing : all.at("drawings")) {
        references.emplace_back(Drawing(drawing.at("file")), drawing);
    }
    std::ifstream example(TAMO_DXF_TEST_DIR "/example-reference.json");
    references.emplace_back(TAMO_EXAMPLES_DIR "/slab-plan.dxf", json::parse(example));
    return references;
}

json ReferenceOf(const std::string& file) {
    for (const auto& [path, reference] : References()) {
        if (reference.at("file") == file) {
            return reference;
        }
    }
    ADD_FAILURE() << "no reference for " << file;
    return json::object();
}

// The run a reference was made for: its --nest and --layer patterns.
std::vector<std::string> ArgsFor(const json& reference) {
    std::vector<std::string> args;
    if (reference.at("nest").get<bool>()) {
        args.emplace_back("--nest");
    }
    if (reference.value("flatten", false)) {
        args.emplace_back("--flatten");
    }
    if (const auto units = reference.find("units"); units != reference.end()) {
        args.push_back("--units=" + units->get<std::string>());
    }
    for (const json& pattern : reference.at("layers")) {
        args.push_back("--layer=" + pattern.get<std::string>());
    }
    return args;
}

// A layer's numbers as the listing gives them, and as the references say they must be.
struct LayerCounts {
    std::map<std::string, std::size_t> entities;  // by type
    std::size_t polygons = 0;
    std::size_t loops = 0;
    std::size_t openLoops = 0;
    bool operator==(const LayerCounts& o) const {
        return entities == o.entities && polygons == o.polygons && loops == o.loops &&
               openLoops == o.openLoops;
    }
};

std::ostream& operator<<(std::ostream& out, const LayerCounts& c) {
    out << "{";
    for (const auto& [type, n] : c.entities) {
        out << n << " " << type << ", ";
    }
    return out << c.polygons << " polygons, " << c.loops << " loops, " << c.openLoops << " open}";
}

// Every drawing, listed with the options its reference was made with: the LAYER table's names
// first and in the table's order, then the other layers, each once; its entities of model space
// by type, and its paper space, as ezdxf reads them back; its polygons, loops and open loops as
// ezdxf's reading of the polygons places them. No layer is listed that the drawing does not hold.
TEST(LayerListingTest, ListsEveryDrawingAsEzdxfReadsIt) {
    for (const auto& [file, reference] : References()) {
        SCOPED_TRACE(file);
        std::vector<std::string> args = ArgsFor(reference);
        args.insert(args.end(), {"--list-layers", "--json", file});
        const testing::RunResult result = RunInProcess(args);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const json listing = json::parse(result.out);
        ASSERT_EQ(listing.at("inputs").size(), 1u);
        const json& input = listing["inputs"][0];
        EXPECT_EQ(input.at("source"), file);
        EXPECT_EQ(input.at("format"), "dxf");
        EXPECT_EQ(input.at("polygons"), reference.at("polygons").size());
        const json& contents = reference.at("contents");
        EXPECT_EQ(input.at("paperSpaceEntities"), contents.at("paperSpace"));

        std::map<std::string, LayerCounts> expected;
        for (const json& table : contents.at("layerTable")) {
            expected[table.get<std::string>()];
        }
        for (const json& cell : contents.at("modelSpace")) {
            expected[cell.at("layer")].entities[cell.at("type")] = cell.at("count");
        }
        for (const json& polygon : reference.at("polygons")) {
            LayerCounts& counts = expected[polygon.at("layer")];
            ++counts.polygons;
            for (const json& loop : polygon.at("loops")) {
                ++counts.loops;
                counts.openLoops += loop.at("closed").get<bool>() ? 0 : 1;
            }
        }

        std::vector<std::string> inTable;
        std::map<std::string, LayerCounts> listed;
        bool tableEnded = false;
        for (const json& layer : input.at("layers")) {
            const std::string name = layer.at("name");
            SCOPED_TRACE(name);
            const bool defined = layer.at("inLayerTable");
            EXPECT_FALSE(defined && tableEnded) << "a layer of the table after one that is not";
            tableEnded = tableEnded || !defined;
            if (defined) {
                inTable.push_back(name);
            }
            LayerCounts& counts = listed[name];
            EXPECT_TRUE(counts == LayerCounts{}) << "listed twice";
            std::size_t entityCount = 0;
            for (const json& cell : layer.at("entities")) {
                counts.entities[cell.at("type")] = cell.at("count");
                entityCount += cell.at("count").get<std::size_t>();
            }
            EXPECT_EQ(layer.at("entityCount"), entityCount);
            counts.polygons = layer.at("polygons");
            counts.loops = layer.at("loops");
            counts.openLoops = layer.at("openLoops");
        }
        EXPECT_THAT(inTable,
                    ElementsAreArray(contents.at("layerTable").get<std::vector<std::string>>()));
        EXPECT_EQ(listed, expected);
    }
}

// What is skipped with a note, by layer: of the drawings made to have skipped entities, each is
// counted on its own layer (an INSERT's own skip on the INSERT's); one in paper space on none.
TEST(LayerListingTest, CountsSkippedEntitiesOnTheirLayers) {
    struct Case {
        const char* file;
        std::map<std::string, std::size_t> skipped;  // the layers with any
    };
    const Case cases[] = {
        // The spline of fit points only, 3D face, 3D line and 3D polyline; the text is passed
        // over.
        {"skipped.dxf", {{"0", 4}}},
        // The insert scaled unevenly.
        {"blocks.dxf", {{"S-COL", 1}}},
        // The 3D line; the line in paper space is counted apart.
        {"layer-table.dxf", {{"S-WALL", 1}}},
        {"layers.dxf", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const testing::RunResult result =
            RunInProcess({"--list-layers", "--json", Drawing(c.file)});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const json listing = json::parse(result.out);
        std::map<std::string, std::size_t> skipped;
        for (const json& layer : listing["inputs"][0]["layers"]) {
            if (layer.at("skipped").get<std::size_t>() > 0) {
                skipped[layer.at("name")] = layer.at("skipped");
            }
        }
        EXPECT_EQ(skipped, c.skipped);
    }
}

// The table says what the JSON says, row by row in its order, within 80 columns: the entities
// run on in lines of their own where they would not fit, and a layer not in the LAYER table is
// marked and the mark explained.
TEST(LayerListingTest, TableSaysWhatTheJsonSaysWithin80Columns) {
    for (const char* name : {"layers.dxf", "skipped.dxf", "layer-table.dxf", "blocks.dxf"}) {
        SCOPED_TRACE(name);
        const std::string file = Drawing(name);
        const testing::RunResult table = RunInProcess({"--list-layers", file});
        const testing::RunResult listing = RunInProcess({"--list-layers", "--json", file});
        ASSERT_EQ(table.status, kExitOk) << table.err;
        const json input = json::parse(listing.out)["inputs"][0];

        // Rows start at the margin; the entities' further lines are indented under them.
        std::vector<std::string> lines = Lines(table.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], file + ": " + std::to_string(input["layers"].size()) + " layers, " +
                                std::to_string([&] {
                                    std::size_t n = 0;
                                    for (const json& l : input["layers"]) {
                                        n += l["entityCount"].get<std::size_t>();
                                    }
                                    return n;
                                }()) +
                                " entities in model space" +
                                (input["paperSpaceEntities"] == 0
                                     ? std::string()
                                     : " (" + input["paperSpaceEntities"].dump() +
                                           " more in paper space, skipped)") +
                                ", " + input["polygons"].dump() +
                                (input["polygons"] == 1 ? " polygon" : " polygons"));
        const std::size_t entitiesColumn = lines[1].find("entities");
        ASSERT_NE(entitiesColumn, std::string::npos) << lines[1];
        EXPECT_EQ(lines[1].find("layer"), 0u);
        std::vector<std::string> rows;
        bool marked = false;
        for (std::size_t i = 2; i < lines.size() && lines[i].rfind("note: ", 0) != 0; ++i) {
            EXPECT_LE(lines[i].size(), 80u) << lines[i];
            if (lines[i] == "* not in the drawing's LAYER table") {
                marked = true;
            } else if (lines[i][0] == ' ') {
                EXPECT_EQ(lines[i].find_first_not_of(' '), entitiesColumn) << lines[i];
                rows.back() += " " + lines[i].substr(entitiesColumn);
            } else {
                rows.push_back(lines[i]);
            }
        }
        ASSERT_EQ(rows.size(), input["layers"].size());
        bool anyUnlisted = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const json& layer = input["layers"][i];
            const bool defined = layer["inLayerTable"];
            anyUnlisted = anyUnlisted || !defined;
            std::istringstream row(rows[i]);
            std::string shownName;
            std::size_t polygons = 0, loops = 0, open = 0, skipped = 0;
            row >> shownName >> polygons >> loops >> open >> skipped;
            EXPECT_EQ(shownName, layer["name"].get<std::string>() + (defined ? "" : "*"));
            EXPECT_EQ(polygons, layer["polygons"]);
            EXPECT_EQ(loops, layer["loops"]);
            EXPECT_EQ(open, layer["openLoops"]);
            EXPECT_EQ(skipped, layer["skipped"]);
            std::string entities;
            for (const json& cell : layer["entities"]) {
                entities += (entities.empty() ? "" : ", ") + cell["count"].dump() + " " +
                            cell["type"].get<std::string>();
            }
            EXPECT_EQ(rows[i].substr(entitiesColumn), entities.empty() ? "-" : entities);
        }
        EXPECT_EQ(marked, anyUnlisted);
    }
}

// Where each word of a line ends, in columns.
std::vector<std::size_t> WordEnds(const std::string& line) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ' && (i + 1 == line.size() || line[i + 1] == ' ')) {
            ends.push_back(i + 1);
        }
    }
    return ends;
}

// Numbers wider than their headings widen their columns: each stays right-aligned under its
// heading, and the entities start where the heading says.
TEST(LayerListingTest, WideNumbersWidenTheirColumns) {
    LayerListing listing;
    listing.BeginInput("big.dxf");
    listing.Drawing();
    listing.DefineLayer("S-SLAB");
    PlanPolygon polygon;
    polygon.layer = "W";
    polygon.loops = {PlanLoop{}, PlanLoop{}};
    for (int i = 0; i < 123456; ++i) {
        listing.CountEntity("W", "LINE", false, false);
        listing.CountPolygon(polygon);
    }
    const std::vector<std::string> lines = Lines(listing.Text());
    ASSERT_EQ(lines.size(), 5u) << listing.Text();
    EXPECT_EQ(lines[0], "big.dxf: 2 layers, 123456 entities in model space, 123456 polygons");
    const std::vector<std::size_t> heading = WordEnds(lines[1]);
    const std::vector<std::size_t> wide = WordEnds(lines[3]);
    ASSERT_EQ(heading.size(), 6u) << lines[1];
    ASSERT_EQ(wide.size(), 7u) << lines[3];
    EXPECT_EQ(lines[3].substr(0, 2), "W*");
    for (std::size_t c = 1; c < 5; ++c) {
        EXPECT_EQ(wide[c], heading[c]) << lines[1] << "\n" << lines[3];
        EXPECT_EQ(WordEnds(lines[2])[c], heading[c]) << lines[1] << "\n" << lines[2];
    }
    EXPECT_EQ(lines[3].substr(lines[1].find("entities")), "123456 LINE");
    EXPECT_EQ(lines[4], "* not in the drawing's LAYER table");
}

// A plan or GeoJSON has no layers: the listing says so and counts its polygons, in the table
// and in the JSON, beside a drawing; --layer keeps its note that it leaves the plan whole.
TEST(LayerListingTest, SaysThatAPlanHasNoLayers) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "plan.json", kSquare);
    const std::string plan = (dir / "plan.json").string();
    const std::string drawing = Drawing("layers.dxf");

    const testing::RunResult table = RunInProcess({"--list-layers", plan, drawing});
    EXPECT_EQ(table.status, kExitOk) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], plan + ": a plan or GeoJSON, which has no layers; 1 polygon");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].rfind(drawing + ": ", 0), 0u) << lines[2];
    EXPECT_EQ(table.err, "");

    const testing::RunResult listing =
        RunInProcess({"--list-layers", "--json", "--layer", "S-*", plan, drawing});
    EXPECT_EQ(listing.status, kExitOk) << listing.err;
    const json inputs = json::parse(listing.out)["inputs"];
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0], json({{"source", plan},
                               {"format", "json"},
                               {"polygons", 1},
                               {"layers", nullptr},
                               {"paperSpaceEntities", nullptr}}));
    EXPECT_EQ(inputs[1]["format"], "dxf");
    // The note as the report has it: an object in the JSON, once (not on stderr as well).
    const std::string text = "not DXF, so --layer is not used (a plan or GeoJSON has no layers)";
    EXPECT_EQ(
        json::parse(listing.out)["notes"],
        json::array({json(
            {{"code", "option-not-used"}, {"source", plan}, {"place", nullptr}, {"text", text}})}));
    EXPECT_EQ(json::parse(listing.out)["schemaVersion"], 2);
    EXPECT_EQ(listing.err, "");
    // In the table, in plain words with its code, at the end.
    const testing::RunResult words = RunInProcess({"--list-layers", "--layer", "S-*", plan});
    EXPECT_EQ(words.status, kExitOk) << words.err;
    EXPECT_EQ(Lines(words.out).back(), "note: " + plan + ": " + text + " [option-not-used]");
    EXPECT_EQ(words.err, "");
}

// The listing goes where the report goes: -o FILE or standard output (standard input reads as a
// file does); a bad input writes none and leaves the file as it was; there is no picture or page.
TEST(LayerListingTest, GoesThroughTheOutputsAsTheReportDoes) {
    const fs::path dir = ScratchDir();
    const std::string drawing = Drawing("layers.dxf");
    const std::string out = (dir / "layers.txt").string();
    const testing::RunResult toStdout = RunInProcess({"--list-layers", drawing});

    const testing::RunResult toFile = RunInProcess({"--list-layers", "-o", out, drawing});
    EXPECT_EQ(toFile.status, kExitOk) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadFile(out), toStdout.out);

    const testing::RunResult fromInput =
        RunInProcess({"--list-layers", "--json", "-"}, ReadFile(drawing));
    const json fromFile = json::parse(RunInProcess({"--list-layers", "--json", drawing}).out);
    ASSERT_EQ(fromInput.status, kExitOk) << fromInput.err;
    EXPECT_EQ(json::parse(fromInput.out)["inputs"][0]["source"], "<stdin>");
    EXPECT_EQ(json::parse(fromInput.out)["inputs"][0]["layers"], fromFile["inputs"][0]["layers"]);

    WriteFile(dir / "bad.dxf",
              "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\nx\n0\nENDSEC\n0\nEOF\n");
    const testing::RunResult bad =
        RunInProcess({"--list-layers", "-o", out, drawing, (dir / "bad.dxf").string()});
    EXPECT_EQ(bad.status, kExitBadInput);
    EXPECT_THAT(bad.err, HasSubstr("bad.dxf:9: LINE: group 10 must be a finite number"));
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(ReadFile(out), toStdout.out);

    for (const char* option : {"--svg", "--html", "--csv"}) {
        const testing::RunResult refused =
            RunInProcess({"--list-layers", option, (dir / "x").string(), drawing});
        EXPECT_EQ(refused.status, kExitBadInput);
        EXPECT_EQ(
            refused.err,
            "tamo-polygon: option '--list-layers' writes no picture, page or CSV table (--svg, "
            "--html, --csv) "
            "(try 'tamo-polygon --help')\n");
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}

// More layers and entity types than a listing holds are bad input, not memory without end.
TEST(LayerListingTest, RefusesMoreNamesThanItHolds) {
    const fs::path dir = ScratchDir();
    std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (std::size_t i = 0; i <= kMaxListedNames; ++i) {
        text += "0\nLAYER\n2\nL" + std::to_string(i) + "\n70\n0\n";
    }
    text += "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    WriteFile(dir / "many.dxf", text);
    const std::string file = (dir / "many.dxf").string();
    const testing::RunResult result = RunInProcess({"--list-layers", file});
    EXPECT_EQ(result.status, kExitBadInput);
    EXPECT_EQ(result.err, "tamo-polygon: error: " + file + ": more than " +
                              std::to_string(kMaxListedNames) +
                              " layers and entity types to list\n");
    EXPECT_EQ(result.out, "");
    // The run itself holds no such list: the same drawing reads, with nothing in it.
    EXPECT_EQ(RunInProcess({"--json", file}).status, kExitOk);
}

// The layers a drawing holds, for the message: its LAYER table's, then those of its entities
// in the order of their first, as ezdxf reads them.
std::vector<std::string> LayersOf(const json& reference) {
    std::vector<std::string> names = reference.at("contents").at("layerTable");
    for (const json& used : reference.at("contents").at("usedLayers")) {
        if (std::find(names.begin(), names.end(), used) == names.end()) {
            names.push_back(used);
        }
    }
    return names;
}

std::string Quoted(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    }
    return text;
}

// A pattern that matches no layer of any drawing read ends the run with status 3 and one line:
// the layers named where there are at most 10, else a pointer to --list-layers. It is judged
// over all drawings, and a plan takes no part; a layer that exists but holds no polygon passes.
TEST(LayerListingTest, AnUnmatchedLayerEndsWithItsOwnStatus) {
    const std::string layers = Drawing("layers.dxf");
    const std::string many = Drawing("layer-table.dxf");
    const std::string slab = TAMO_EXAMPLES_DIR "/slab-plan.dxf";
    std::vector<std::string> both = LayersOf(ReferenceOf("layers.dxf"));
    for (const std::string& name : LayersOf(ReferenceOf("slab-plan.dxf"))) {
        if (std::find(both.begin(), both.end(), name) == both.end()) {
            both.push_back(name);
        }
    }
    ASSERT_LE(both.size(), 10u);
    ASSERT_GT(LayersOf(ReferenceOf("layer-table.dxf")).size(), 10u);
    const fs::path dir = ScratchDir();
    WriteFile(dir / "plan.json", kSquare);
    const std::string plan = (dir / "plan.json").string();
    WriteFile(dir / "sheet.dxf",
              "0\nSECTION\n2\nENTITIES\n"
              "0\nLINE\n8\nSHEET\n67\n1\n10\n0\n20\n0\n11\n5\n21\n0\n"
              "0\nLINE\n8\nA\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n");
    const std::string sheet = (dir / "sheet.dxf").string();

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // the last line on stderr at status 3
    };
    const Case cases[] = {
        {{"--layer", "SLAB", layers},
         kExitUnmatchedLayer,
         "--layer \"SLAB\" matches no layer of " + layers +
             "; its layers: " + Quoted(LayersOf(ReferenceOf("layers.dxf")))},
        {{"--layer", "S-SLB", "--layer", "S-*", "--layer", "X?", many},
         kExitUnmatchedLayer,
         "--layer \"S-SLB\", \"X?\" match no layer of " + many +
             ", which has more than 10 layers: --list-layers lists them"},
        {{"--layer", "s-col", layers, slab}, kExitOk, ""},
        {{"--layer", "COL", layers, plan, slab},
         kExitUnmatchedLayer,
         "--layer \"COL\" matches no layer of the 2 drawings read; their layers: " + Quoted(both)},
        // Layers that hold no polygon: the LAYER table's only, and one of a text.
        {{"--layer", "S-EMPTY", "--layer", "A-NOTE", many}, kExitOk, ""},
        {{"--layer", "S-SLB", plan}, kExitOk, ""},
        {{"--layer", "S-SLB", plan, layers},
         kExitUnmatchedLayer,
         "--layer \"S-SLB\" matches no layer of " + layers +
             "; its layers: " + Quoted(LayersOf(ReferenceOf("layers.dxf")))},
        // The layer of a line in paper space is none of the drawing's.
        {{"--layer", "SHEET", sheet},
         kExitUnmatchedLayer,
         "--layer \"SHEET\" matches no layer of " + sheet + "; its layers: \"A\""},
        // The listing shows what there is.
        {{"--list-layers", "--layer", "SLAB", layers}, kExitOk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const testing::RunResult result = RunInProcess(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        const std::vector<std::string> lines = Lines(result.err);
        if (c.status == kExitUnmatchedLayer) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "tamo-polygon: " + c.message);
        } else {
            // Notes are in the report (or the listing) only.
            EXPECT_EQ(result.err, "");
        }
    }
}

// The run that ends with status 3 has written its outputs as any run that went well: the report
// holds what the other patterns selected.
TEST(LayerListingTest, AnUnmatchedLayerStillWritesTheOutputs) {
    const fs::path dir = ScratchDir();
    const std::string report = (dir / "report.json").string();
    const std::string picture = (dir / "plan.svg").string();
    const testing::RunResult result =
        RunInProcess({"--json", "-o", report, "--svg", picture, "--layer", "SLAB", "--layer",
                      "COL1", Drawing("layers.dxf")});
    EXPECT_EQ(result.status, kExitUnmatchedLayer) << result.err;
    EXPECT_EQ(result.out, "");
    const json written = json::parse(ReadFile(report));
    std::vector<std::string> names;
    for (const json& polygon : written["polygons"]) {
        names.push_back(polygon["layer"]);
    }
    EXPECT_THAT(names, ElementsAre("COL1"));
    EXPECT_THAT(ReadFile(picture), HasSubstr("<svg"));
}

// ---- the reader's sink -------------------------------------------------------------------

struct Told {
    bool begun = false;
    std::vector<std::string> events;
};

Told Tell(const std::string& text, const std::vector<std::string>& layers = {}) {
    Told told;
    DxfOptions options;
    options.joinTolerance = 1.0;
    options.layers = layers;
    options.seen.begin = [&told] {
        EXPECT_TRUE(told.events.empty());
        told.begun = true;
    };
    options.seen.layer = [&told](const std::string& name) {
        told.events.push_back("table " + name);
    };
    options.seen.entity = [&told](const DxfEntitySeen& entity) {
        told.events.push_back(entity.type + " on " + entity.layer +
                              (entity.paperSpace ? " paper" : "") +
                              (entity.skipped ? " skipped" : ""));
    };
    std::istringstream in(text);
    ForEachDxfPolygon(
        in, "in.dxf", options,
        [&told](PlanPolygon&& polygon) { told.events.push_back("polygon on " + polygon.layer); },
        {});
    return told;
}

// The LAYER table's names in its order (the names in other tables are not layers); each entity
// of model space once, its VERTEX, ATTRIB and SEQEND with it, before what it makes; the
// entities of a block not at all; those of paper space and those on a layer left out too.
TEST(LayerListingTest, TheReaderTellsWhatTheDrawingHolds) {
    const std::string drawing =
        "0\nSECTION\n2\nTABLES\n"
        "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n0\nENDTAB\n"
        "0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nS-SLAB\n70\n0\n0\nLAYER\n2\nS-EMPTY\n0\nENDTAB\n"
        "0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n2\nB\n10\n0\n20\n0\n"
        "0\nCIRCLE\n8\nIN-BLOCK\n10\n0\n20\n0\n40\n1\n0\nENDBLK\n"
        "0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nPOLYLINE\n8\nS-SLAB\n66\n1\n70\n1\n"
        "0\nVERTEX\n8\nS-SLAB\n10\n0\n20\n0\n0\nVERTEX\n8\nS-SLAB\n10\n9\n20\n0\n"
        "0\nVERTEX\n8\nS-SLAB\n10\n9\n20\n9\n0\nSEQEND\n"
        "0\nINSERT\n8\nS-COL\n66\n1\n2\nB\n10\n50\n20\n50\n"
        "0\nATTRIB\n8\nS-COL\n1\nC1\n0\nSEQEND\n"
        "0\nTEXT\n1\nnote\n"
        "0\nLINE\n8\nS-WALL\n10\n0\n20\n0\n30\n0\n11\n5\n21\n0\n31\n1\n"
        "0\nLINE\n8\nSHEET\n67\n1\n10\n0\n20\n0\n11\n5\n21\n0\n"
        "0\nCIRCLE\n8\nOTHER\n10\n0\n20\n0\n40\n1\n"
        "0\nENDSEC\n0\nEOF\n";
    const Told told = Tell(drawing);
    EXPECT_TRUE(told.begun);
    EXPECT_THAT(
        told.events,
        ElementsAre("table S-SLAB", "table S-EMPTY", "POLYLINE on S-SLAB", "polygon on S-SLAB",
                    "INSERT on S-COL", "polygon on IN-BLOCK", "TEXT on 0", "LINE on S-WALL skipped",
                    "LINE on SHEET paper skipped", "CIRCLE on OTHER", "polygon on OTHER"));

    const Told picked = Tell(drawing, {"OTHER"});
    EXPECT_THAT(picked.events,
                ElementsAre("table S-SLAB", "table S-EMPTY", "POLYLINE on S-SLAB",
                            "INSERT on S-COL", "TEXT on 0", "LINE on S-WALL skipped",
                            "LINE on SHEET paper skipped", "CIRCLE on OTHER", "polygon on OTHER"));

    // A drawing without tables or entities is still a drawing.
    const Told empty = Tell("0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n");
    EXPECT_TRUE(empty.begun);
    EXPECT_THAT(empty.events, IsEmpty());
}

}  // namespace
}  // namespace tamo::tool
