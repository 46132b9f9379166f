#include "views/ReportWriter.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "text/Text.h"
#include "views/NumberFormat.h"
#include "views/ReportRecord.h"

namespace tamo::tool {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A report as Analyse would give it for a closed square and an open, refused chain.
PolygonReport SampleReport() {
    PolygonReport report;
    report.source = "plan.json";
    report.index = 2;
    report.name = "strip";
    report.loopCount = 2;
    report.curveCount = 7;
    report.allCurvesCount = 7;
    report.traversedCurveCount = 7;
    report.firstCurveEndTangent = Vector2d(1, 0);

    LoopReport square;
    square.index = 0;
    square.vertexCount = 4;
    square.curveCount = 4;
    square.regularisedCurveCount = 4;
    square.box = Box2d{{0, 0}, {12345.5, 10}};
    square.anticlockwise = true;
    square.rectangle = true;
    square.centroid = Vector2d(6172.75, 5);
    square.longEdgeDirection = Vector2d(1, 0);

    LoopReport chain;
    chain.index = 1;
    chain.closed = false;
    chain.vertexCount = 4;
    chain.curveCount = 3;
    chain.regularisedCurveCount = 3;
    chain.box = Box2d{{0, 0}, {3, 0.5}};
    chain.closing = ClosingReport{false, Segment{{2, 0.5}, {0, 0}}, 4};

    report.loops = {square, chain};
    report.warnings = {WarningRecord{1, "f", "m", "warning: f: m"},
                       WarningRecord{-1, "g", "n", "warning: g: n"}};
    return report;
}

TEST(ReportWriterTest, FormatsNumbersShortAndWithoutNegativeZero) {
    EXPECT_EQ(FormatNumber(1200), "1200");
    EXPECT_EQ(FormatNumber(1.5), "1.5");
    EXPECT_EQ(FormatNumber(2950.20049), "2950.2");
    EXPECT_EQ(FormatNumber(-0.0001), "0");
    EXPECT_EQ(FormatNumber(-12.3456, 2), "-12.35");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(FormatPoint(Vector2d(0.70710678, -0.70710678), 4), "(0.7071, -0.7071)");
}

TEST(ReportWriterTest, JsonRecordKeepsTheDocumentedSchema) {
    const std::string text = RecordText(SampleReport(), JsonLayout::kIndented);
    const ordered_json ordered = ordered_json::parse(text);
    const json record = json::parse(text);

    std::vector<std::string> keys;
    for (const auto& item : ordered.items()) {
        keys.push_back(item.key());
    }
    EXPECT_THAT(
        keys, ElementsAre("source", "index", "name", "loopCount", "curveCount", "allCurvesCount",
                          "traversedCurveCount", "rectangle", "firstCurveEndTangent", "loops",
                          "warnings", "removedByRegularising", "indexShiftNote", "layer", "netArea",
                          "edgeLength", "extent", "problems"));
    std::vector<std::string> loopKeys;
    for (const auto& item : ordered["loops"][0].items()) {
        loopKeys.push_back(item.key());
    }
    EXPECT_THAT(loopKeys,
                ElementsAre("index", "closed", "vertexCount", "curveCount", "regularisedCurveCount",
                            "box", "anticlockwise", "rectangle", "centroid", "longEdgeDirection",
                            "closing", "orientation", "signedArea", "perimeter"));

    EXPECT_EQ(record["index"], 2);
    EXPECT_EQ(record["firstCurveEndTangent"], json::array({1.0, 0.0}));
    const json& square = record["loops"][0];
    EXPECT_EQ(square["box"], json::parse(R"({"min": [0, 0], "max": [12345.5, 10]})"));
    EXPECT_EQ(square["centroid"], json::array({6172.75, 5.0}));
    EXPECT_TRUE(square["closing"].is_null());
    const json& chain = record["loops"][1];
    EXPECT_FALSE(chain["closed"].get<bool>());
    EXPECT_TRUE(chain["centroid"].is_null());
    EXPECT_TRUE(chain["longEdgeDirection"].is_null());
    EXPECT_EQ(chain["closing"], json::parse(R"({"accepted": false, "curveCount": 4,
        "segment": {"start": [2, 0.5], "end": [0, 0]}})"));
    EXPECT_EQ(record["warnings"][0],
              json::parse(R"({"loop": 1, "function": "f", "message": "m", "text": "warning: f: m",
                        "code": "library-warning",
                        "sentence": "\"strip\", loop 1: the library warned: m [library-warning]"})"));
    EXPECT_TRUE(record["warnings"][1]["loop"].is_null());
    EXPECT_EQ(record["removedByRegularising"], json::array());
    EXPECT_TRUE(record["indexShiftNote"].is_null());
    EXPECT_TRUE(record["layer"].is_null());
}

// An independent statement of the indented layout, on nlohmann's document: indented JSON, except
// that an array of plain values stays on one line. `indent` is that of the line the value
// starts on.
void WriteIndented(std::ostream& out, const ordered_json& value, const std::string& indent) {
    const auto dump = [](const ordered_json& v) {
        return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    const bool plainArray =
        value.is_array() && std::none_of(value.begin(), value.end(),
                                         [](const ordered_json& v) { return v.is_structured(); });
    if (!value.is_structured() || value.empty()) {
        out << dump(value);
    } else if (plainArray) {
        out << "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out << (i == 0 ? "" : ", ") << dump(value[i]);
        }
        out << "]";
    } else {
        const std::string inner = indent + "  ";
        out << (value.is_object() ? "{" : "[");
        bool first = true;
        for (auto item = value.begin(); item != value.end(); ++item) {
            out << (first ? "\n" : ",\n") << inner;
            if (value.is_object()) {
                out << dump(ordered_json(item.key())) << ": ";
            }
            WriteIndented(out, item.value(), inner);
            first = false;
        }
        out << "\n" << indent << (value.is_object() ? "}" : "]");
    }
}

// A point as nlohmann writes a pair of doubles, compact.
std::string NlohmannPoint(const Vector2d& point) {
    return json::array({point.GetX(), point.GetY()}).dump();
}

// The report's points as its compact record should hold them, each after its key.
std::vector<std::string> PointTexts(const PolygonReport& report) {
    const auto member = [](const char* key, const Vector2d& point) {
        return "\"" + std::string(key) + "\":" + NlohmannPoint(point);
    };
    std::vector<std::string> points = {member("firstCurveEndTangent", report.firstCurveEndTangent)};
    for (const LoopReport& loop : report.loops) {
        if (loop.box) {
            points.push_back(member("min", loop.box->min) + "," + member("max", loop.box->max));
        }
        if (loop.centroid) {
            points.push_back(member("centroid", *loop.centroid));
        }
        if (loop.longEdgeDirection) {
            points.push_back(member("longEdgeDirection", *loop.longEdgeDirection));
        }
        if (loop.closing && loop.closing->segment) {
            points.push_back(member("start", loop.closing->segment->start) + "," +
                             member("end", loop.closing->segment->end));
        }
    }
    return points;
}

// The record is written straight from the report, in both layouts. Its reference, byte for byte
// and for each shape of report the schema allows, is nlohmann's: the compact record is what
// nlohmann's dump makes of it, the indented one what WriteIndented lays out of the same value,
// and every point is the two doubles as nlohmann writes them (so no number loses its type).
TEST(ReportWriterTest, RecordIsNlohmannsJsonInEitherLayout) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(PolygonReport&)> change;  // applied to SampleReport()
    } cases[] = {
        {"sample", [](PolygonReport&) {}},
        {"no loops, no warnings",
         [](PolygonReport& r) {
             r.loops.clear();
             r.warnings.clear();
         }},
        // Numbers where nlohmann switches between fixed and exponent notation, the extremes of
        // double, negative zero and digits that only the shortest round trip shows.
        {"awkward numbers",
         [](PolygonReport& r) {
             r.firstCurveEndTangent = Vector2d(-0.0, 0.1 + 0.2);
             r.loops[0].box = Box2d{{1e-5, 1e-4}, {1e15, 1e16}};
             r.loops[0].centroid = Vector2d(1e21, 5e-324);
             r.loops[0].longEdgeDirection = Vector2d((std::numeric_limits<double>::max)(), 1.0 / 3);
             r.loops[1].closing->segment = Segment{{-123.456, 123456789012345680.0}, {2.5e-308, 7}};
         }},
        // JSON has no such numbers: nlohmann writes null.
        {"non-finite numbers",
         [nan, inf](PolygonReport& r) {
             r.firstCurveEndTangent = Vector2d(nan, -inf);
             r.loops[0].centroid = Vector2d(inf, 0);
         }},
        {"what may be missing",
         [](PolygonReport& r) {
             r.loops[0].box.reset();
             r.loops[0].centroid.reset();
             r.loops[0].longEdgeDirection.reset();
             r.loops[1].closing = ClosingReport{true, std::nullopt, 3};
         }},
        // Escapes, multi-byte UTF-8 as it is, invalid bytes replaced, DEL not escaped.
        {"texts",
         [](PolygonReport& r) {
             r.source = "dir\\plan \"1\".json";
             r.name =
                 "a\nb\tc\x01"
                 "d\x7f \xe5\xa2\x99 \xff\xfe end";
             r.warnings[0].message =
                 "\xe7\xaa\x84\xe8\xbe\xb9\xe5\xb0\x8f\xe4\xba\x8e"
                 "1mm";
             r.warnings[1].text = "cut short \xe5\xa2";
             r.warnings[1].function = "tab\there, line\nfeed";
             r.warnings[1].message = "bell\x07, delete\x7f";
         }},
        {"a drawing's layer", [](PolygonReport& r) { r.layer = "walls \"A\""; }},
        {"loops removed by regularising",
         [](PolygonReport& r) {
             r.loops.push_back(r.loops[0]);
             r.loops[2].index = 2;
             r.removedByRegularising = {0, 1};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonReport report = SampleReport();
        c.change(report);
        const std::string compact = RecordText(report, JsonLayout::kCompact);
        const ordered_json value = ordered_json::parse(compact);
        EXPECT_EQ(compact, value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
        for (const std::string indent : {"", "    "}) {
            std::ostringstream expected;
            WriteIndented(expected, value, indent);
            EXPECT_EQ(RecordText(report, JsonLayout::kIndented, indent), expected.str());
        }
        for (const std::string& point : PointTexts(report)) {
            EXPECT_THAT(compact, HasSubstr(point));
        }
    }
}

// Where regularising removed a loop that others follow, the table and the record say how the
// regularised counts after it shift; otherwise neither says anything.
TEST(ReportWriterTest, ShiftedIndicesAreNamedInTableAndRecord) {
    const std::string note = "regularising removed 1 loop: loop indices after loop 0 shift by one";
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed);
        PolygonReport report = SampleReport();
        if (removed) {
            report.removedByRegularising = {0};
        }
        std::ostringstream out;
        const auto writer = MakeTextWriter(out);
        writer->Add(report);
        writer->Finish();
        const std::vector<std::string> lines = testing::Lines(out.str());
        const auto noteLine = std::find(lines.begin(), lines.end(), "  " + note);
        EXPECT_EQ(noteLine != lines.end(), removed) << out.str();
        if (removed && noteLine != lines.end()) {
            // Right under the table's last row, the loop it speaks of above it.
            EXPECT_EQ((noteLine - 1)->rfind("  1  ", 0), 0u) << *(noteLine - 1);
        }
        const json record = json::parse(RecordText(report, JsonLayout::kIndented));
        EXPECT_EQ(record["removedByRegularising"], removed ? json::array({0}) : json::array());
        EXPECT_EQ(record["indexShiftNote"], removed ? json(note) : json(nullptr));
    }
}

// A drawing's layer is named on the polygon's line of the table (as a name is, one line whatever
// it holds) and in both layouts of the record; a polygon without one shows none.
TEST(ReportWriterTest, LayerIsNamedInTableAndRecord) {
    const struct {
        const char* layer;
        const char* line;  // the polygon's first line in the table
    } cases[] = {
        {"", "polygon 2 \"strip\" in plan.json"},
        {"S-SLAB", "polygon 2 \"strip\" on layer \"S-SLAB\" in plan.json"},
        {"A\nB \"C\"", "polygon 2 \"strip\" on layer \"A\\u000AB \\\"C\\\"\" in plan.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        PolygonReport report = SampleReport();
        report.layer = c.layer;
        std::ostringstream out;
        const auto writer = MakeTextWriter(out);
        writer->Add(report);
        writer->Finish();
        const std::vector<std::string> lines = testing::Lines(out.str());
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << out.str();

        const json expected = *c.layer == '\0' ? json(nullptr) : json(c.layer);
        for (const JsonLayout layout : {JsonLayout::kCompact, JsonLayout::kIndented}) {
            EXPECT_EQ(json::parse(RecordText(report, layout))["layer"], expected);
        }
    }
}

// Notes come at the end of a report, so it keeps a thousand of them and counts the rest by code:
// an input of millions of skipped geometries costs no memory per note.
TEST(ReportWriterTest, NotesBeyondAThousandAreCounted) {
    for (const bool asJson : {false, true}) {
        std::ostringstream out;
        const auto writer = asJson ? MakeJsonWriter(out, "1") : MakeTextWriter(out);
        for (int i = 0; i < 1003; ++i) {
            writer->AddNote({i == 1001 ? MessageCode::kNoGeometry : MessageCode::kSkippedGeometry,
                             "", "", "note " + std::to_string(i)});
        }
        writer->Finish();
        const std::string last =
            "3 more notes left out of the report (no-geometry 1, skipped-geometry 2)";
        if (asJson) {
            const json notes = json::parse(out.str())["notes"];
            ASSERT_EQ(notes.size(), 1001u);
            EXPECT_EQ(notes[999]["text"], "note 999");
            EXPECT_EQ(notes[999]["code"], "skipped-geometry");
            EXPECT_EQ(notes[1000]["text"], last);
            EXPECT_EQ(notes[1000]["code"], "notes-left-out");
            EXPECT_TRUE(notes[1000]["source"].is_null());
            // The summary counts every note, those left out too.
            EXPECT_EQ(json::parse(out.str())["summary"]["notes"], 1003);
        } else {
            EXPECT_THAT(out.str(), HasSubstr("note: note 999 [skipped-geometry]\nnote: " + last +
                                             " [notes-left-out]\n"));
            EXPECT_THAT(out.str(), Not(HasSubstr("note 1000")));
        }
    }
}

TEST(ReportWriterTest, JsonDocumentIsValidWithAndWithoutPolygons) {
    for (int polygons : {0, 1, 3}) {
        std::ostringstream out;
        const auto writer = MakeJsonWriter(out, "9.8.7");
        for (int i = 0; i < polygons; ++i) {
            writer->Add(SampleReport());
        }
        writer->AddNote({MessageCode::kSkippedGeometry, "", "", "a note"});
        writer->Finish();

        const json document = json::parse(out.str());
        EXPECT_EQ(document["tool"], "tamo-polygon");
        EXPECT_EQ(document["version"], "9.8.7");
        EXPECT_EQ(document["units"], "mm");
        EXPECT_EQ(document["lengthTolerance"], 1.0);
        EXPECT_EQ(document["polygons"].size(), static_cast<std::size_t>(polygons));
        EXPECT_EQ(document["notes"],
                  json::parse(R"([{"code": "skipped-geometry", "source": null, "place": null,
                                   "text": "a note"}])"));
        EXPECT_EQ(document["schemaVersion"], 2);
        EXPECT_EQ(document["summary"]["polygons"], polygons);
        EXPECT_EQ(document["summary"]["warnings"], 2 * polygons);
        // Each record the same value, key for key in the same order, as the page's compact one.
        const ordered_json ordered = ordered_json::parse(out.str());
        for (const ordered_json& record : ordered["polygons"]) {
            EXPECT_EQ(record,
                      ordered_json::parse(RecordText(SampleReport(), JsonLayout::kCompact)));
        }
    }
}

TEST(ReportWriterTest, TableColumnsLineUp) {
    std::ostringstream out;
    const auto writer = MakeTextWriter(out);
    writer->Add(SampleReport());
    writer->Finish();
    const std::vector<std::string> lines = testing::Lines(out.str());

    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("  loop  ", 0) == 0;
    });
    ASSERT_NE(header, lines.end()) << out.str();
    ASSERT_GT(lines.end() - header, 4) << out.str();
    EXPECT_EQ(*(header + 1), "polygon 2 \"strip\" in plan.json");
    const std::string& square = *(header + 3);
    const std::string& chain = *(header + 4);
    // Each column starts where its heading does, whatever the width of the cells above.
    EXPECT_EQ(square.find("(12345.5, 10)"), header->find("box max"));
    EXPECT_EQ(chain.find("(3, 0.5)"), header->find("box max"));
    EXPECT_EQ(square.find("(6172.75, 5)"), header->find("centroid"));
    EXPECT_EQ(chain.find("open"), header->find("input"));

    EXPECT_THAT(out.str(), HasSubstr("loop 1 closed on a copy: segment (2, 0.5) -> (0, 0), 4 "
                                     "curves, refused: box not over 1 mm both ways"));
    EXPECT_THAT(out.str(),
                HasSubstr("  2 warnings from the library (the library's own lines are in --json):\n"
                          "    \"strip\", loop 1: the library warned: m [library-warning]\n"
                          "    \"strip\": the library warned: n [library-warning]\n"));
    EXPECT_EQ(lines.front(),
              "1 polygon, 2 loops, 7 curves: 2 warnings, 1 refused closing, 0 loops "
              "changed by regularising (units: mm)");
}

// One header for the whole table, whatever the polygons; only those worth a look unless every
// polygon is asked for, and the summary says which. A loop whose curves regularising merged
// changed nothing visible, so its polygon is not one; a loop it removed is.
TEST(ReportWriterTest, TableShowsWhatThereIsToReportUnderOneHeader) {
    PolygonReport quiet = SampleReport();
    quiet.name = "quiet";
    quiet.warnings.clear();
    quiet.loops.pop_back();  // the refused chain
    quiet.loopCount = 1;
    PolygonReport regularised = quiet;
    regularised.name = "regularised";
    regularised.loops[0].regularisedCurveCount = 3;
    PolygonReport removed = SampleReport();
    removed.name = "removed";
    removed.warnings.clear();
    removed.loops[1].closing->accepted = true;
    removed.removedByRegularising = {1};
    PolygonReport flat = quiet;
    flat.name = "flat";
    flat.loops[0].anticlockwise = false;
    PolygonReport clockwise = flat;
    clockwise.name = "clockwise";
    clockwise.loops[0].reversedAnticlockwise = true;

    struct Case {
        bool all;
        std::vector<std::string> shown;  // names, in order
        const char* below;
    };
    const Case cases[] = {
        {false,
         {"strip", "removed"},
         "below: the 2 polygons worth a look: warnings, refused closings, loops removed by "
         "regularising, faults of shape (--all shows every polygon)"},
        {true,
         {"strip", "quiet", "regularised", "removed", "flat", "clockwise"},
         "below: every polygon (--all)"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        const auto writer = MakeTextWriter(out, c.all);
        for (const PolygonReport& report :
             {SampleReport(), quiet, regularised, removed, flat, clockwise}) {
            writer->Add(report);
        }
        writer->Finish();
        const std::string text = out.str();
        const std::vector<std::string> lines = testing::Lines(text);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0],
                  "6 polygons, 8 loops, 42 curves: 2 warnings, 1 refused closing, 2 loops changed "
                  "by regularising (units: mm)");
        EXPECT_EQ(lines[1], c.below);
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("  loop  ", 0) == 0; }),
            1)
            << text;
        std::vector<std::string> shown;
        for (const std::string& line : lines) {
            if (line.rfind("polygon ", 0) == 0) {
                shown.push_back(
                    line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1));
            }
        }
        EXPECT_EQ(shown, c.shown);
        if (c.all) {
            // Orientation as far as the answers tell it.
            EXPECT_THAT(text, HasSubstr("  anticlockwise  "));
            EXPECT_THAT(text, HasSubstr("  not anticlockwise (zero area)  "));
            EXPECT_THAT(text, HasSubstr("  clockwise  "));
        }
    }

    // Nothing to report: the summary says so and no header stands alone.
    std::ostringstream out;
    const auto writer = MakeTextWriter(out);
    writer->Add(quiet);
    writer->Finish();
    EXPECT_THAT(out.str(), HasSubstr("below: nothing to report (--all shows every polygon)\n"));
    EXPECT_THAT(out.str(), Not(HasSubstr("  loop  ")));
}

// A name, a file name or a note that holds line breaks, C1 controls or bidirectional controls
// keeps the table's lines as they are: each such code point is shown as an escape.
TEST(ReportWriterTest, TableLinesStayLinesWhateverTheNamesHold) {
    const std::string hostile =
        "a\xC2\x85"
        "b\xE2\x80\xA8"
        "c\xE2\x80\xA9"
        "d\xE2\x80\xAE"
        "e\n"
        "f\r\x1B[1m\xC2\x9B"
        "g\xE2\x81\xA6"
        "h\xD8\x9C"
        "i\xE2\x80\x8F";
    const std::string shown =
        "a\\u0085b\\u2028c\\u2029d\\u202Ee\\u000Af\\u000D\\u001B[1m\\u009Bg"
        "\\u2066h\\u061Ci\\u200F";
    const auto table = [](const std::string& name, const std::string& source,
                          const std::string& note) {
        PolygonReport report = SampleReport();
        report.name = name;
        report.source = source;
        std::ostringstream out;
        const auto writer = MakeTextWriter(out);
        writer->Add(report);
        writer->AddNote({MessageCode::kSkippedGeometry, "", "", note});
        writer->Finish();
        return out.str();
    };
    const std::string plain = table("n", "s.json", "note");
    const std::string text = table(hostile, hostile + ".json", "note " + hostile);

    // The same lines, one for one, with the escapes in place of the code points.
    EXPECT_EQ(testing::Lines(text).size(), testing::Lines(plain).size());
    EXPECT_THAT(text, HasSubstr("polygon 2 \"" + shown + "\" in " + shown + ".json\n"));
    EXPECT_THAT(text, HasSubstr("\nnote: note " + shown + " [skipped-geometry]\n"));
    for (const char* raw : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE", "\r",
                            "\x1B", "\xC2\x9B", "\xE2\x81\xA6", "\xD8\x9C", "\xE2\x80\x8F"}) {
        EXPECT_THAT(text, Not(HasSubstr(raw))) << PrintableText(raw);
    }
}

}  // namespace
}  // namespace tamo::tool
