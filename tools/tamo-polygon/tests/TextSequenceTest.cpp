// GeoJSON text sequences: one record a line (or after a record separator), each read as the
// feature of a FeatureCollection is, with its faults told at their line and column in the file.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "readers/Plan.h"

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;

struct Read {
    std::vector<PlanPolygon> polygons;
    std::vector<std::string> notes;  // their lines
    std::string error;               // empty where the input was read
};

// Reads `text` in pieces of 7 bytes; with `defer`, the records are collected and read only once
// the reader is done, in the order they were handed over, as a pipeline would.
Read ReadText(const std::string& text, bool defer = false, const ReadOptions& options = {}) {
    Read result;
    const PolygonVisitor visit = [&](PlanPolygon&& polygon) {
        result.polygons.push_back(std::move(polygon));
    };
    const NoteSink note = [&](const Note& n) { result.notes.push_back(n.Line()); };
    std::vector<DeferredRead> reads;
    const DeferSink sink = [&](DeferredRead&& read) { reads.push_back(std::move(read)); };
    std::size_t offset = 0;
    try {
        ReadPolygons(testing::Pieces(text, 7, offset, false), "in.geojsons", visit, note, options,
                     defer ? sink : DeferSink());
        for (const DeferredRead& read : reads) {
            read.Run(visit, note);
        }
    } catch (const InputError& error) {
        result.error = error.what();
    }
    return result;
}

std::string Square(const std::string& name, int size) {
    const std::string s = std::to_string(size);
    return R"({"type": "Feature", "properties": {"name": ")" + name +
           R"("}, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [)" + s + ", 0], [" + s +
           ", " + s + "], [0, " + s + "], [0, 0]]]}}";
}

const std::string kUnnamed =
    R"({"type": "Feature", "id": 7, "geometry": {"type": "MultiPolygon", "coordinates": [[[[0, 0], [9, 0], [0, 9], [0, 0]]], [[[20, 0], [29, 0], [20, 9], [20, 0]]]]}})";
const std::string kBare = R"({"type": "Polygon", "coordinates": [[[0, 0], [5, 0], [0, 5]]]})";
const std::string kPoint =
    R"({"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 2]}})";

std::vector<std::string> Names(const Read& read) {
    std::vector<std::string> names;
    for (const PlanPolygon& polygon : read.polygons) {
        names.push_back(polygon.name);
    }
    return names;
}

TEST(TextSequenceTest, ReadsTheFeaturesACollectionOfThemWouldGive) {
    const std::vector<std::string> features = {Square("a", 10), kUnnamed, kBare, kPoint,
                                               Square("b", 20)};
    std::string collection = R"({"type": "FeatureCollection", "features": [)";
    std::string lines;
    for (std::size_t i = 0; i < features.size(); ++i) {
        // A bare geometry is read as a feature of it with nothing to name it.
        const std::string feature = features[i] == kBare
                                        ? R"({"type": "Feature", "geometry": )" + kBare + "}"
                                        : features[i];
        collection += (i == 0 ? "" : ", ") + feature;
        lines += features[i] + "\n";
    }
    collection += "]}";
    ReadOptions given;  // so that the coordinates, small as degrees, are not noted for it
    given.unitGiven = true;
    const Read expected = ReadText(collection, false, given);
    ASSERT_EQ(expected.error, "");
    ASSERT_EQ(Names(expected),
              (std::vector<std::string>{"a", "7 part 0", "7 part 1", "feature 2", "b"}));
    // How the records are delimited changes nothing of what is read, nor does reading them later.
    struct Case {
        const char* name;
        std::string text;
        bool defer;
    };
    const std::string separated = "\x1E" + features[0] + "\n\x1E" + features[1] + "\n\x1E" +
                                  features[2] + "\n\x1E" + features[3] + "\n\x1E" + features[4];
    const Case cases[] = {
        {"one a line", lines, false},
        {"deferred", lines, true},
        {"without the last line feed", lines.substr(0, lines.size() - 1), true},
        {"carriage returns",
         "\r\n" + features[0] + "\r\n" + features[1] + "\r\n" + features[2] + "\r\n" + features[3] +
             "\r\n" + features[4] + "\r\n",
         false},
        {"record separators", separated, false},
        {"record separators, deferred", separated, true},
        {"separators before lines",
         "\xEF\xBB\xBF" + features[0] + "\n\x1E" + features[1] + "\n\n  \n\x1E" + features[2] +
             "\n" + features[3] + "\n" + features[4] + "\n\n",
         true},
    };
    for (const Case& c : cases) {
        const Read read = ReadText(c.text, c.defer, given);
        EXPECT_EQ(read.error, "") << c.name;
        EXPECT_EQ(Names(read), Names(expected)) << c.name;
        ASSERT_EQ(read.polygons.size(), expected.polygons.size()) << c.name;
        for (std::size_t i = 0; i < read.polygons.size(); ++i) {
            ASSERT_EQ(read.polygons[i].loops.size(), expected.polygons[i].loops.size()) << c.name;
            for (std::size_t l = 0; l < read.polygons[i].loops.size(); ++l) {
                const auto& got = read.polygons[i].loops[l].vertices;
                const auto& want = expected.polygons[i].loops[l].vertices;
                ASSERT_EQ(got.size(), want.size()) << c.name;
                for (std::size_t v = 0; v < got.size(); ++v) {
                    EXPECT_EQ(got[v].x, want[v].x) << c.name;
                    EXPECT_EQ(got[v].y, want[v].y) << c.name;
                }
            }
        }
        // The note names the record's line (the byte order mark and blank lines counted).
        ASSERT_EQ(read.notes.size(), 1u) << c.name;
        EXPECT_THAT(read.notes[0], HasSubstr(": feature 3: Point skipped")) << c.name;
    }
    EXPECT_EQ(
        ReadText(lines, true, given).notes,
        std::vector<std::string>{
            "in.geojsons: line 4: feature 3: Point skipped (only Polygon and MultiPolygon are "
            "read)"});
}

TEST(TextSequenceTest, OneFeatureAloneIsADocumentNotASequence) {
    const std::string unnamed = R"({"type": "Feature", "geometry": )" + kBare + "}";
    EXPECT_EQ(Names(ReadText(unnamed + "\n\n")), std::vector<std::string>{"feature"});
    // Led by a record separator, it is a sequence of one record.
    EXPECT_EQ(Names(ReadText("\x1E" + unnamed + "\n")), std::vector<std::string>{"feature 0"});
    // A Feature over several lines followed by another is neither.
    EXPECT_THAT(ReadText("{\"type\": \"Feature\",\n\"geometry\": null}\n" + unnamed).error,
                HasSubstr("in.geojsons:3:1: malformed JSON: text after the end of the document"));
}

// Malformed JSON in a record is told where the parser finds it in the file: at the place it has
// in the record read alone (ParseJson, the reader's reference), moved to the record's line.
TEST(TextSequenceTest, MalformedRecordsAreToldAtTheirPlaceInTheFile) {
    const std::vector<std::string> records = {
        R"({"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [[[0, 0],, [1, 0]]]}})",
        R"({"type": "Feature", "geometry": null)",
        R"({"type": "Feature", "geometry": null} x)",
        R"({"type": "Feature", "geometry": null, "type": "Feature"})",
        R"({"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [[[1e999, 0]]]}})",
        "{\"type\": \"Feature\", \"properties\": {\"name\": \"\x01\"}, \"geometry\": null}",
    };
    for (const std::string& record : records) {
        std::string alone;
        try {
            ParseJson(record, "in.geojsons");
        } catch (const InputError& error) {
            alone = error.what();
        }
        ASSERT_THAT(alone, HasSubstr("in.geojsons:1:")) << record;
        const std::string detail = alone.substr(std::string("in.geojsons:1:").size());
        // Third line, after a separator; and the same record at the start of the fourth line.
        const std::string lines = Square("a", 1) + "\n\n\x1E" + record + "\n" + Square("b", 2);
        const std::string atColumn2 =
            std::to_string(std::stoi(detail) + 1) + detail.substr(detail.find(':'));
        EXPECT_EQ(ReadText(lines, true).error, "in.geojsons:3:" + atColumn2) << record;
        const std::string separated =
            "\x1E" + Square("a", 1) + "\n\x1E\n\n" + record + "\x1E" + Square("b", 2);
        EXPECT_EQ(ReadText(separated, true).error, "in.geojsons:4:" + detail) << record;
        // The polygon before the fault has been read.
        EXPECT_EQ(Names(ReadText(lines, true)), std::vector<std::string>{"a"}) << record;
    }
}

TEST(TextSequenceTest, RecordsThatAreNoFeatureOrGeometryAreRefused) {
    const std::string first = Square("a", 1) + "\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {first + R"({"type": "FeatureCollection", "features": []})",
         "in.geojsons: line 2: feature 1: a GeoJSON text sequence holds one Feature or geometry "
         "a record, never a FeatureCollection"},
        {R"({"type": "FeatureCollection", "features": []})"
         "\n" +
             first,
         "in.geojsons:2:1: a FeatureCollection followed by more: a GeoJSON text sequence holds "
         "one Feature or geometry a record, never a FeatureCollection"},
        {first + "[1, 2]",
         "in.geojsons: line 2: feature 1: a record is a GeoJSON Feature or "
         "geometry, not [1, 2]"},
        {first + R"({"type": "Feature", "geometry": null, "polygons": []})",
         "in.geojsons: line 2: feature 1: both \"polygons\" (a plan) and a GeoJSON \"type\": "
         "the object can be only one"},
        {first + R"({"type": "Feature"})",
         "in.geojsons: line 2: feature 1: the feature has no "
         "\"geometry\""},
        {first + Square("b", 1) + " " + Square("c", 1),
         "in.geojsons:2:" + std::to_string(Square("b", 1).size() + 2) +
             ": malformed JSON: text after the end of the document"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadText(c.text).error, c.error) << c.text;
        EXPECT_EQ(ReadText(c.text, true).error, c.error) << c.text;
    }
}

TEST(TextSequenceTest, TheNoteOnDegreesComesLastFromAllTheRecords) {
    const std::string degrees = Square("a", 1) + "\n" + Square("b", 2) + "\n";
    struct Case {
        std::string text;
        bool noted;
    };
    const Case cases[] = {
        {degrees, true},
        {degrees + Square("c", 200) + "\n", false},
        {Square("c", 200) + "\n" + degrees, false},
    };
    for (const Case& c : cases) {
        for (const bool defer : {false, true}) {
            const Read read = ReadText(c.text, defer);
            ASSERT_EQ(read.error, "");
            ASSERT_EQ(read.notes.size(), c.noted ? 1u : 0u) << c.text;
            if (c.noted) {
                EXPECT_THAT(read.notes[0], HasSubstr("look like longitude and latitude"));
            }
        }
    }
    ReadOptions given;
    given.unitGiven = true;
    EXPECT_TRUE(ReadText(degrees, true, given).notes.empty());
}

}  // namespace
}  // namespace tamo::tool
