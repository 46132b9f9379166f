// The table of the JSON report's keys in docs/report.md against the keys the report writes.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "views/ReportWriter.h"

namespace tamo::tool {
namespace {

using nlohmann::ordered_json;

const char* const kBegin = "<!-- report-keys:begin -->";
const char* const kEnd = "<!-- report-keys:end -->";
// The table of the sequence's kinds of line (--json-seq).
const char* const kSeqBegin = "<!-- report-seq-keys:begin -->";
const char* const kSeqEnd = "<!-- report-seq-keys:end -->";

// A report with every part that may be missing there, so that every key below it shows.
PolygonReport FullReport() {
    PolygonReport report;
    report.source = "plan.json";
    report.name = "slab";
    report.loopCount = 2;
    report.firstCurveEndTangent = Vector2d(1, 0);
    LoopReport loop;
    loop.box = Box2d{{0, 0}, {10, 10}};
    loop.centroid = Vector2d(5, 5);
    loop.longEdgeDirection = Vector2d(1, 0);
    loop.closing = ClosingReport{true, Segment{{0, 10}, {0, 0}}, 4};
    loop.signedArea = 100.0;
    loop.perimeter = 40.0;
    loop.extent = Box2d{{0, 0}, {10, 10}};
    report.loops = {loop, loop};
    report.loops[1].index = 1;
    report.warnings = {WarningRecord{0, "f", "m", "warning: f: m"}};
    report.removedByRegularising = {0};
    report.layer = "S-SLAB";
    report.netArea = 0.0;
    report.edgeLength = 80.0;
    report.extent = Box2d{{0, 0}, {10, 10}};
    report.problems = {Problem{"holes-overlap", 1, 0, Vector2d(2, 2), "holes 0 and 1 overlap"}};
    return report;
}

// The key paths of `value` depth first, in the report's order: "loops" for an array of objects,
// "loops[].index" for its elements' keys (the first element stands for all). The records under
// "polygons" are named as in the table, without the "polygons[]." in front.
void CollectKeys(const ordered_json& value, const std::string& prefix,
                 std::vector<std::string>& keys) {
    for (auto item = value.begin(); item != value.end(); ++item) {
        const std::string path = prefix + item.key();
        keys.push_back(path);
        const ordered_json& child = item.value();
        ASSERT_FALSE(child.is_null()) << path << " is null in FullReport(), so the keys below it "
                                      << "cannot be checked: give it a value there";
        // An object keyed by message code holds data, not keys of the schema.
        if (child.is_object() && path != "summary.problems") {
            CollectKeys(child, path + ".", keys);
        } else if (child.is_array() && !child.empty() && child[0].is_object()) {
            CollectKeys(child[0], item.key() == "polygons" ? "" : path + "[].", keys);
        }
    }
}

std::vector<std::string> ReportKeys() {
    std::ostringstream out;
    const auto writer = MakeJsonWriter(out, "1");
    writer->Add(FullReport());
    writer->AddNote({MessageCode::kSkippedGeometry, "plan.geojson", "feature 2", "note"});
    writer->Finish();
    std::vector<std::string> keys;
    CollectKeys(ordered_json::parse(out.str()), "", keys);
    return keys;
}

// The keys the table names, in its order: the names in backticks in each row's first cell. The
// first is the whole path; the others in that cell are its siblings ("`loops[].closed`,
// `vertexCount`"). "[]" after a name (`warnings[]`) only says that it is an array.
std::vector<std::string> TableKeys(const std::string& document, const char* beginMarker = kBegin,
                                   const char* endMarker = kEnd) {
    const std::size_t begin = document.find(beginMarker);
    const std::size_t end = document.find(endMarker);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        ADD_FAILURE() << "docs/report.md has no table between " << beginMarker << " and "
                      << endMarker;
        return {};
    }
    std::vector<std::string> keys;
    std::istringstream lines(document.substr(begin, end - begin));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind('|', 0) != 0) {
            continue;
        }
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        std::string parent;
        bool first = true;
        for (std::size_t open = cell.find('`'); open != std::string::npos;
             open = cell.find('`', open + 1)) {
            const std::size_t close = cell.find('`', open + 1);
            if (close == std::string::npos) {
                ADD_FAILURE() << "docs/report.md: unmatched ` in: " << line;
                break;
            }
            std::string name = cell.substr(open + 1, close - open - 1);
            open = close;
            if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
                name.resize(name.size() - 2);
            }
            if (first) {
                const std::size_t dot = name.rfind('.');
                parent = dot == std::string::npos ? "" : name.substr(0, dot + 1);
                keys.push_back(name);
                first = false;
            } else {
                keys.push_back(parent + name);
            }
        }
    }
    return keys;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// Those of `names` that `others` lacks.
std::vector<std::string> Without(const std::vector<std::string>& names,
                                 const std::vector<std::string>& others) {
    std::vector<std::string> rest;
    for (const std::string& name : names) {
        if (std::find(others.begin(), others.end(), name) == others.end()) {
            rest.push_back(name);
        }
    }
    return rest;
}

// Every key `report` names once in `table`, in the report's order, and nothing else. `what`
// says who writes the keys.
void ExpectSameKeys(const std::vector<std::string>& report, const std::vector<std::string>& table,
                    const char* what) {
    if (table == report) {
        return;
    }
    std::ostringstream message;
    message << "the table of keys in " << TAMO_REPORT_KEYS_DOC << " does not match the keys "
            << what << ":\n";
    const std::vector<std::string> missing = Without(report, table);
    const std::vector<std::string> unknown = Without(table, report);
    if (!missing.empty()) {
        message << "  not in the table: " << Joined(missing) << "\n";
    }
    if (!unknown.empty()) {
        message << "  in the table but not in the report: " << Joined(unknown) << "\n";
    }
    // The keys both have, in the table's order against the report's.
    const std::vector<std::string> shared = Without(report, missing);
    const std::vector<std::string> listed = Without(table, unknown);
    if (shared != listed) {
        std::size_t i = 0;
        while (i < shared.size() && i < listed.size() && shared[i] == listed[i]) {
            ++i;
        }
        message << "  not once each in the report's order: after "
                << (i == 0 ? "the start" : listed[i - 1]) << " the table has "
                << (i < listed.size() ? listed[i] : "nothing") << " where the report has "
                << (i < shared.size() ? shared[i] : "nothing") << "\n";
    }
    message << "  the report's keys, in order: " << Joined(report) << "\n"
            << "  the table's keys, in order:  " << Joined(table);
    ADD_FAILURE() << message.str();
}

// Every key the report writes, named once in the table, in the report's order, and nothing
// else: a key added to the record (views/ReportRecord.cpp) fails here until the table has it.
TEST(ReportKeysTest, TheTableOfKeysIsTheReportsKeys) {
    ExpectSameKeys(ReportKeys(), TableKeys(testing::ReadFile(TAMO_REPORT_KEYS_DOC)),
                   "the JSON report writes (views/ReportRecord.cpp, views/ReportJson.cpp)");
}

// The kinds of line --json-seq writes, and the keys of the input's head, in the order they come;
// a polygon's record, a note and the totals hold the keys of the table above.
std::vector<std::string> SeqKeys() {
    std::ostringstream out;
    const auto writer = MakeJsonSeqWriter(out, "1");
    writer->Add(FullReport());
    writer->AddNote({MessageCode::kSkippedGeometry, "plan.json", "feature 2", "note"});
    writer->Finish();
    std::vector<std::string> keys;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const ordered_json record = ordered_json::parse(line);
        const std::string kind = record.begin().key();
        keys.push_back(kind);
        if (kind == "input") {
            for (auto item = record.begin()->begin(); item != record.begin()->end(); ++item) {
                keys.push_back(kind + "." + item.key());
            }
        }
    }
    return keys;
}

TEST(ReportKeysTest, TheTableOfTheSequencesLinesIsTheLinesItWrites) {
    ExpectSameKeys(SeqKeys(),
                   TableKeys(testing::ReadFile(TAMO_REPORT_KEYS_DOC), kSeqBegin, kSeqEnd),
                   "--json-seq writes (views/ReportSeq.cpp)");
}

}  // namespace
}  // namespace tamo::tool
