// The CSV table of the loops (--csv): RFC 4180 as a reader of it takes it, a row per loop that
// agrees with the JSON report, and an output of the run like the others.

#include "views/LoopCsv.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// An RFC 4180 reader, as strict as the format: records end with CR LF, a quoted field runs to
// its closing quote (its quotes doubled), anything else after a quote is a failure.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record(1);
    for (std::size_t i = 0; i < text.size();) {
        std::string& field = record.back();
        if (text[i] == '"' && field.empty()) {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    field += text[i];
                }
            }
            EXPECT_TRUE(i == text.size() || text[i] == ',' || text[i] == '\r') << text.substr(i);
        } else if (text[i] == ',') {
            record.emplace_back();
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            records.push_back(record);
            record.assign(1, std::string());
            i += 2;
        } else {
            EXPECT_NE(text[i], '\n') << "a bare line feed outside quotes";
            field += text[i++];
        }
    }
    EXPECT_EQ(record, std::vector<std::string>(1)) << "the last record has no CR LF";
    return records;
}

TEST(LoopCsvTest, FieldsAreQuotedWhereTheyMustBe) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"slab S1", "slab S1"},
        {"slab, east", "\"slab, east\""},
        {"the \"big\" slab", "\"the \"\"big\"\" slab\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"", ""},
    };
    for (const auto& [field, written] : cases) {
        EXPECT_EQ(CsvField(field), written);
    }
}

// Names that need quoting, a layer, an open loop, a faulty polygon and one the library warns of:
// the reader gets back every field, and the rows agree with the JSON report of the same input.
TEST(LoopCsvTest, RowsAreTheLoopsOfTheJsonReport) {
    const fs::path dir = testing::ScratchDir();
    const std::string plan = R"({"polygons": [
        {"name": "slab, \"east\"\nwing", "loops": [
            {"vertices": [[0, 0], [8000, 0], [8000, 6000, 0.25], [0, 6000]]},
            {"vertices": [[5000, 2000], [5000, 3200], [6500, 3200], [6500, 2000]]}]},
        {"name": "edge", "loops": [{"closed": false, "vertices": [[0, 0], [3000, 0], [3000, 4000]]}]},
        {"name": "bow", "loops": [{"vertices": [[0, 0], [1000, 1000], [1000, 0], [0, 1000]]}]},
        {"name": "shim", "loops": [{"closed": false,
            "vertices": [[0, 0], [3000, 0], [3000, 0.5], [200, 0.5]]}]}]})";
    testing::WriteFile(dir / "plan.json", plan);
    const std::string input = (dir / "plan.json").string();
    const std::string csvPath = (dir / "loops.csv").string();
    const testing::RunResult run = testing::RunInProcess({"--csv", csvPath, input});
    ASSERT_EQ(run.status, 0) << run.err;
    const testing::RunResult report = testing::RunInProcess({"--json", input});
    ASSERT_EQ(report.status, 0) << report.err;
    const json polygons = json::parse(report.out)["polygons"];

    const auto records = ParseCsv(testing::ReadFile(csvPath));
    ASSERT_EQ(records.size(), 6U);  // the header and five loops
    EXPECT_EQ(records[0], (std::vector<std::string>{
                              "source", "polygon", "name", "layer", "loop", "role", "closed",
                              "vertices", "signed area (mm2)", "perimeter (mm)",
                              "polygon net area (mm2)", "polygon edge length (mm)", "problems"}));
    std::size_t row = 1;
    for (const json& polygon : polygons) {
        for (const json& loop : polygon["loops"]) {
            SCOPED_TRACE("row " + std::to_string(row));
            const std::vector<std::string>& fields = records[row++];
            ASSERT_EQ(fields.size(), records[0].size());
            EXPECT_EQ(fields[0], polygon["source"]);
            EXPECT_EQ(fields[1], std::to_string(polygon["index"].get<int>()));
            EXPECT_EQ(fields[2], polygon["name"]);
            EXPECT_EQ(fields[4], std::to_string(loop["index"].get<int>()));
            EXPECT_EQ(fields[5], loop["index"] == 0 ? "outline" : "hole");
            EXPECT_EQ(fields[6], loop["closed"].get<bool>() ? "yes" : "no");
            const auto numberOrEmpty = [](const json& value) {
                return value.is_null() ? std::string() : value.dump();
            };
            EXPECT_EQ(fields[8], numberOrEmpty(loop["signedArea"]));
            EXPECT_EQ(fields[9], numberOrEmpty(loop["perimeter"]));
            EXPECT_EQ(fields[10], numberOrEmpty(polygon["netArea"]));
            EXPECT_EQ(fields[11], numberOrEmpty(polygon["edgeLength"]));
            std::string codes;
            for (const json& problem : polygon["problems"]) {
                if (problem["loop"] == loop["index"]) {
                    codes += (codes.empty() ? "" : ";") + problem["code"].get<std::string>();
                }
            }
            // The library's warnings follow, one about the whole polygon on its first row.
            for (const json& warning : polygon["warnings"]) {
                if (warning["loop"] == loop["index"] ||
                    (warning["loop"].is_null() && loop["index"] == 0)) {
                    codes += (codes.empty() ? "" : ";") + warning["code"].get<std::string>();
                }
            }
            EXPECT_EQ(fields[12], codes);
        }
    }
    EXPECT_EQ(records[1][2], "slab, \"east\"\nwing");
    EXPECT_EQ(records[4][12], "self-intersection");
    EXPECT_EQ(records[5][12], "narrow-closing");  // the library's warning, in the same column
}

// A name a spreadsheet would take for a formula is led by a single quote, so that opening the
// table runs nothing the input says; other names, and the numbers, stay as they are.
TEST(LoopCsvTest, NamesThatLookLikeFormulasAreNotFormulas) {
    const fs::path dir = testing::ScratchDir();
    const std::string triangle = R"("loops": [{"vertices": [[0, 0], [10, 0], [0, 10]]}])";
    const std::string clockwise = R"("loops": [{"vertices": [[0, 0], [0, 10], [10, 0]]}])";
    testing::WriteFile(dir / "plan.json",
                       R"x({"polygons": [{"name": "=HYPERLINK(\"http://x\")", )x" + triangle +
                           R"x(}, {"name": "-1+1", )x" + clockwise + R"x(}, {"name": "@SUM", )x" +
                           triangle + R"x(}, {"name": "slab = 2", )x" + triangle + "}]}");
    const std::string csvPath = (dir / "loops.csv").string();
    const testing::RunResult run =
        testing::RunInProcess({"--csv", csvPath, (dir / "plan.json").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = ParseCsv(testing::ReadFile(csvPath));
    ASSERT_EQ(records.size(), 5U);
    EXPECT_EQ(records[1][2], "'=HYPERLINK(\"http://x\")");
    EXPECT_EQ(records[2][2], "'-1+1");
    EXPECT_EQ(records[3][2], "'@SUM");
    EXPECT_EQ(records[4][2], "slab = 2");
    EXPECT_EQ(records[2][8], "-50.0");  // a clockwise loop's area keeps its sign
}

// The CSV table is an output like the others: one that is the report's file or an input is
// refused before anything is written, and a failed run leaves no table.
TEST(LoopCsvTest, OverlapsAndFailuresLeaveNoTable) {
    const fs::path dir = testing::ScratchDir();
    testing::WriteFile(
        dir / "plan.json",
        R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [1, 0], [1, 1]]}]}]})");
    const std::string input = (dir / "plan.json").string();
    const std::string report = (dir / "report.txt").string();
    const testing::RunResult same = testing::RunInProcess({"-o", report, "--csv", report, input});
    EXPECT_EQ(same.status, kExitBadInput);
    EXPECT_EQ(same.err, "tamo-polygon: error: " + report +
                            ": cannot write: same file as the report " + report + "\n");
    EXPECT_FALSE(fs::exists(report));
    const testing::RunResult overInput = testing::RunInProcess({"--csv", input, input});
    EXPECT_EQ(overInput.status, kExitBadInput);
    EXPECT_NE(overInput.err.find("cannot write: same file as the input"), std::string::npos);

    testing::WriteFile(dir / "bad.json", R"({"polygons": [{"name": "b", "loops": 3}]})");
    const std::string csv = (dir / "loops.csv").string();
    const testing::RunResult bad =
        testing::RunInProcess({"--csv", csv, input, (dir / "bad.json").string()});
    EXPECT_EQ(bad.status, kExitBadInput);
    EXPECT_FALSE(fs::exists(csv));
}

}  // namespace
}  // namespace tamo::tool
