// The report as a sequence (--json-seq): one JSON value a line, the --json report's records in
// it, and the reports of runs over parts of a list of inputs concatenating into the report of one
// run over the list.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using nlohmann::ordered_json;
using ::testing::HasSubstr;
using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::ScratchDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// `count` LineStrings, each skipped with a note: an input of notes and no polygon.
std::string LineStrings(int count) {
    std::string text = R"({"type": "FeatureCollection", "features": [)";
    for (int i = 0; i < count; ++i) {
        text += std::string(i == 0 ? "" : ",") +
                R"({"type": "Feature", "geometry": {"type": "LineString", "coordinates": )"
                R"([[0, 0], [1000, 0]]}, "properties": {}})";
    }
    return text + "]}";
}

// Every example, and inputs that give only notes or nothing at all, in the order a run takes
// them: the one list the tests below cut into parts.
std::vector<std::string> Inputs(const fs::path& dir) {
    WriteFile(dir / "lines.geojson", LineStrings(3));
    WriteFile(dir / "empty.geojson", R"({"type": "FeatureCollection", "features": []})");
    std::vector<std::string> inputs;
    for (const char* name :
         {"column.json", "narrow-strip.json", "site.geojson", "slab-plan.dxf", "open-edge.json"}) {
        inputs.push_back(std::string(TAMO_EXAMPLES_DIR) + "/" + name);
    }
    inputs.push_back((dir / "lines.geojson").string());
    inputs.push_back((dir / "empty.geojson").string());
    inputs.push_back(std::string(TAMO_EXAMPLES_DIR) + "/slab.json");
    return inputs;
}

std::vector<std::string> Args(std::vector<std::string> options,
                              const std::vector<std::string>& files) {
    options.insert(options.end(), files.begin(), files.end());
    return options;
}

// Each line is an object of one key, the record's kind, ended by "\n"; the lines in order.
std::vector<std::pair<std::string, ordered_json>> Records(const std::string& text) {
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not ended";
    std::vector<std::pair<std::string, ordered_json>> records;
    for (const std::string& line : Lines(text)) {
        const ordered_json value = ordered_json::parse(line);
        EXPECT_TRUE(value.is_object() && value.size() == 1) << line;
        records.emplace_back(value.begin().key(), value.begin().value());
    }
    return records;
}

// The lines hold what the --json report holds, record for record: each polygon's record, each
// note, each input's totals; each input's lines start with its head and end with its totals.
TEST(ReportSeqTest, HoldsTheJsonReportsRecordsInputByInput) {
    const std::vector<std::string> inputs = Inputs(ScratchDir());
    const auto json = RunInProcess(Args({"--json"}, inputs));
    const auto seq = RunInProcess(Args({"--json-seq"}, inputs));
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(seq.status, 0) << seq.err;
    const ordered_json document = ordered_json::parse(json.out);

    std::vector<ordered_json> polygons;
    std::vector<ordered_json> notes;
    std::vector<ordered_json> totals;
    std::vector<std::string> sources;  // of the heads, in order
    std::string open;                  // the input whose head came last, until its totals
    for (const auto& [kind, value] : Records(seq.out)) {
        if (kind == "input") {
            EXPECT_EQ(open, "") << "an input's head before the totals of " << open;
            open = value.at("source").get<std::string>();
            sources.push_back(open);
            EXPECT_EQ(value.at("tool"), document.at("tool"));
            EXPECT_EQ(value.at("version"), document.at("version"));
            EXPECT_EQ(value.at("units"), document.at("units"));
            EXPECT_EQ(value.at("lengthTolerance"), document.at("lengthTolerance"));
            EXPECT_EQ(value.at("schemaVersion"), document.at("schemaVersion"));
            continue;
        }
        ASSERT_NE(open, "") << kind << " outside an input";
        if (kind == "polygon") {
            EXPECT_EQ(value.at("source"), open);
            polygons.push_back(value);
        } else if (kind == "note") {
            EXPECT_EQ(value.at("source"), open);
            notes.push_back(value);
        } else {
            ASSERT_EQ(kind, "totals");
            EXPECT_EQ(value.at("source"), open);
            // The --json report lists the totals of inputs that gave polygons only.
            if (value.at("polygons") != 0) {
                totals.push_back(value);
            } else {
                EXPECT_EQ(value.at("layers"), ordered_json::array()) << value.dump();
            }
            open.clear();
        }
    }
    EXPECT_EQ(open, "") << "the last input has no totals";
    EXPECT_EQ(ordered_json(polygons), document.at("polygons"));
    EXPECT_EQ(ordered_json(notes), document.at("notes"));
    EXPECT_EQ(ordered_json(totals), document.at("totals"));
    // Every input that gave a polygon or a note, in the command line's order; the empty one,
    // which gave neither, writes no line.
    std::vector<std::string> expected = inputs;
    expected.erase(expected.end() - 2);
    EXPECT_EQ(sources, expected);
}

// Nothing spans the run: the notes past the --json report's bound are all there, none counts
// the rest, and there is no summary.
TEST(ReportSeqTest, KeepsEveryNoteAndNoSummary) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "lines.geojson", LineStrings(1005));
    const auto seq = RunInProcess({"--json-seq", (dir / "lines.geojson").string()});
    ASSERT_EQ(seq.status, 0) << seq.err;
    const auto records = Records(seq.out);
    ASSERT_EQ(records.size(), 1005u + 2u);
    EXPECT_EQ(records.front().first, "input");
    EXPECT_EQ(records.back().first, "totals");
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        EXPECT_EQ(records[i].first, "note");
        EXPECT_EQ(records[i].second.at("code"), "skipped-geometry");
        EXPECT_EQ(records[i].second.at("place"), "feature " + std::to_string(i - 1));
    }
}

// The reports of runs over the parts of the list, one after the other, are byte for byte the
// report of one run over the list, whatever the jobs of each run.
TEST(ReportSeqTest, ReportsOfPartsConcatenateIntoTheReportOfTheWhole) {
    const std::vector<std::string> inputs = Inputs(ScratchDir());
    const auto whole = RunInProcess(Args({"--json-seq", "--jobs", "1"}, inputs));
    ASSERT_EQ(whole.status, 0) << whole.err;
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts;  // where a part ends and the next begins
        const char* jobs;
    };
    const std::vector<Case> cases = {
        {"one run, four jobs", {}, "4"},
        {"each input alone", {1, 2, 3, 4, 5, 6, 7}, "1"},
        {"each input alone, three jobs", {1, 2, 3, 4, 5, 6, 7}, "3"},
        {"two parts, the notes-only input leading the second", {5}, "2"},
        {"three parts, the empty input alone", {6, 7}, "4"},
    };
    for (const Case& c : cases) {
        std::string concatenated;
        std::size_t begin = 0;
        std::vector<std::size_t> ends = c.cuts;
        ends.push_back(inputs.size());
        for (const std::size_t end : ends) {
            const std::vector<std::string> part(inputs.begin() + static_cast<long>(begin),
                                                inputs.begin() + static_cast<long>(end));
            const auto run = RunInProcess(Args({"--json-seq", "--jobs", c.jobs}, part));
            ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
            concatenated += run.out;
            begin = end;
        }
        EXPECT_EQ(concatenated, whole.out) << c.name;
    }
}

// The report goes through the run's outputs as the others do: -o gets what standard output gets.
TEST(ReportSeqTest, GoesIntoTheOutputFile) {
    const fs::path dir = ScratchDir();
    const std::string input = std::string(TAMO_EXAMPLES_DIR) + "/site.geojson";
    const auto out = RunInProcess({"--json-seq", input});
    const auto file = RunInProcess({"--json-seq", "-o", (dir / "report.jsonl").string(), input});
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "");
    EXPECT_EQ(ReadFile(dir / "report.jsonl"), out.out);
}

TEST(ReportSeqTest, RefusesWhatItCannotBe) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--json", "--json-seq", "a.json"}, "'--json' and '--json-seq'"},
        {{"--json-seq", "--list-layers", "a.dxf"}, "'--list-layers' writes a listing"},
    };
    for (const Case& c : cases) {
        const auto run = RunInProcess(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace tamo::tool
