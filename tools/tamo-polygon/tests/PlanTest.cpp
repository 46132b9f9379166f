#include "readers/Plan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "text/Text.h"

namespace tamo::tool {

// Read polygons compare by value.
bool operator==(const PlanVertex& a, const PlanVertex& b) {
    return a.x == b.x && a.y == b.y && a.bulge == b.bulge;
}
bool operator==(const PlanLoop& a, const PlanLoop& b) {
    return a.closed == b.closed && a.vertices == b.vertices;
}
bool operator==(const PlanPolygon& a, const PlanPolygon& b) {
    return a.name == b.name && a.loops == b.loops;
}

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct ReadResult {
    std::vector<PlanPolygon> polygons;
    std::vector<std::string> notes;
    std::string error;  // the InputError's message, empty where there was none
};

// The streaming reader on `text`, in pieces of `piece` bytes.
ReadResult Stream(const std::string& text, std::size_t piece, const ReadOptions& options = {},
                  bool rewindable = true) {
    ReadResult result;
    std::size_t offset = 0;
    try {
        const std::size_t count = ReadPolygons(
            testing::Pieces(text, piece, offset, rewindable), "in.json",
            [&](PlanPolygon&& polygon) { result.polygons.push_back(std::move(polygon)); },
            [&](const std::string& note) { result.notes.push_back(note); }, options);
        EXPECT_EQ(count, result.polygons.size());
    } catch (const InputError& error) {
        result.error = error.what();
    }
    return result;
}

// The document first, then its polygons: the reference for the streaming reader.
ReadResult ReadWhole(const std::string& text, const ReadOptions& options = {}) {
    ReadResult result;
    try {
        const nlohmann::json document = ParseJson(text, "in.json");
        ForEachPolygon(
            document, "in.json",
            [&](PlanPolygon&& polygon) { result.polygons.push_back(std::move(polygon)); },
            [&](const std::string& note) { result.notes.push_back(note); }, options);
    } catch (const InputError& error) {
        result.error = error.what();
    }
    return result;
}

// Both readers, which must agree: the same polygons and notes, or the same message (where a
// document has one fault; with several, the streaming reader names the first in the text, and
// it has handed on the polygons before it).
ReadResult Read(const std::string& text, const ReadOptions& options = {}) {
    const ReadResult whole = ReadWhole(text, options);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
        const ReadResult streamed = Stream(text, piece, options);
        EXPECT_EQ(streamed.error, whole.error) << "in pieces of " << piece << ": " << text;
        if (whole.error.empty()) {
            EXPECT_TRUE(streamed.polygons == whole.polygons)
                << "in pieces of " << piece << ": " << text;
            EXPECT_EQ(streamed.notes, whole.notes) << "in pieces of " << piece << ": " << text;
        }
    }
    return whole;
}

std::string ErrorOf(const std::string& text) {
    const ReadResult result = Read(text);
    return result.error.empty() ? "(no error)" : result.error;
}

TEST(PlanTest, ReadsNamesLoopsVerticesBulgesAndClosedFlags) {
    const ReadResult result = Read(R"({"units": "mm", "polygons": [
        {"name": "slab", "loops": [
            {"vertices": [[0, 0], [100, 0, 0.5], [100, 50]]},
            {"closed": false, "vertices": [[10, 10], [20, 10]]}]},
        {"loops": [{"closed": true, "vertices": [[0, 0, -1], [10, 0, -1]]}]}]})");

    ASSERT_EQ(result.polygons.size(), 2u);
    const PlanPolygon& slab = result.polygons[0];
    EXPECT_EQ(slab.name, "slab");
    ASSERT_EQ(slab.loops.size(), 2u);
    EXPECT_TRUE(slab.loops[0].closed);  // the default
    EXPECT_EQ(slab.loops[0].EdgeCount(), 3);
    EXPECT_EQ(slab.loops[0].vertices[1].x, 100.0);
    EXPECT_EQ(slab.loops[0].vertices[1].bulge, 0.5);
    EXPECT_EQ(slab.loops[0].vertices[2].bulge, 0.0);
    EXPECT_FALSE(slab.loops[1].closed);
    EXPECT_EQ(slab.loops[1].EdgeCount(), 1);

    // Unnamed polygons are named by their place; two bulged vertices make a full circle.
    EXPECT_EQ(result.polygons[1].name, "polygon 1");
    EXPECT_EQ(result.polygons[1].loops[0].EdgeCount(), 2);
}

TEST(PlanTest, ReadsGeoJsonPolygonsPartsAndSkipsTheRest) {
    const ReadResult result = Read(R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"name": "pit"}, "geometry": {"type": "Polygon",
         "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]],
                         [[2, 2, 99], [2, 4, 99], [4, 4, 99], [2, 2, 99]]]}},
        {"type": "Feature", "id": 7, "properties": null, "geometry": {"type": "MultiPolygon",
         "coordinates": [[[[0, 0], [1, 0], [1, 1]]], [[[5, 5], [6, 5], [6, 6], [5, 5]]]]}},
        {"type": "Feature", "properties": {}, "geometry": {"type": "LineString",
         "coordinates": [[0, 0], [1, 1]]}},
        {"type": "Feature", "properties": {}, "geometry": null}]})");

    ASSERT_EQ(result.polygons.size(), 3u);
    const PlanPolygon& pit = result.polygons[0];
    EXPECT_EQ(pit.name, "pit");
    ASSERT_EQ(pit.loops.size(), 2u);
    // The repeated closing position goes; the altitude is no bulge.
    EXPECT_EQ(pit.loops[0].vertices.size(), 4u);
    EXPECT_TRUE(pit.loops[0].closed);
    EXPECT_EQ(pit.loops[1].vertices.size(), 3u);
    EXPECT_EQ(pit.loops[1].vertices[0].bulge, 0.0);
    // A ring that does not repeat its first position is closed all the same.
    EXPECT_EQ(result.polygons[1].name, "7 part 0");
    EXPECT_EQ(result.polygons[1].loops[0].vertices.size(), 3u);
    EXPECT_EQ(result.polygons[2].name, "7 part 1");

    // The last note, once the input is read: coordinates this small look like degrees.
    ASSERT_EQ(result.notes.size(), 3u);
    EXPECT_EQ(result.notes[0],
              "in.json: feature 2: LineString skipped (only Polygon and MultiPolygon are read)");
    EXPECT_EQ(result.notes[1], "in.json: feature 3: no geometry, skipped");
    EXPECT_EQ(result.notes[2].rfind("in.json: every coordinate lies within +-180 and +-90", 0), 0u)
        << result.notes[2];
}

TEST(PlanTest, ReadsABareGeoJsonGeometry) {
    const ReadResult result =
        Read(R"({"coordinates": [[[0, 0], [4, 0], [4, 3], [0, 0]]], "type": "Polygon"})");
    ASSERT_EQ(result.polygons.size(), 1u);
    EXPECT_EQ(result.polygons[0].loops[0].vertices.size(), 3u);
}

struct BadInput {
    const char* text;
    const char* message;  // the whole message after "in.json"
};

void ExpectErrors(const std::vector<BadInput>& cases) {
    for (const BadInput& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), std::string("in.json") + c.message) << c.text;
    }
}

TEST(PlanTest, BadPlansNameThePlaceAndTheReason) {
    ExpectErrors({
        BadInput{R"({"polygons": []})", ": the plan has no polygons"},
        BadInput{R"({"polygons": {}})", ": \"polygons\" must be an array, not an object"},
        BadInput{R"({"units": "m", "polygons": []})", ": \"units\" must be \"mm\", not \"m\""},
        BadInput{R"({"polygons": [{"loops": []}]})", ": polygon 0: the polygon has no loops"},
        BadInput{R"({"polygons": [{"name": 5, "loops": []}]})",
                 ": polygon 0: \"name\" must be a string, not 5"},
        BadInput{R"({"polygons": [{"name": "a", "loop": []}]})",
                 ": polygon 0 \"a\": unknown key \"loop\" (a polygon has \"name\" and \"loops\")"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [[[0, 0], [1, 1]]]}]})",
                 ": polygon 0 \"a\", loop 0: a loop is an object {\"closed\": ..., \"vertices\": "
                 "[...]}, not an array"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"vertices": []}]}]})",
                 ": polygon 0 \"a\", loop 0: the loop is empty (no vertices)"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"vertices": [[1, 2]]}]}]})",
                 ": polygon 0 \"a\", loop 0: a loop needs at least 2 vertices, this one has 1"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"closed": "yes", "vertices": []}]}]})",
                 ": polygon 0 \"a\", loop 0: \"closed\" must be true or false, not \"yes\""},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"close": false, "vertices": []}]}]})",
                 ": polygon 0 \"a\", loop 0: unknown key \"close\" (a loop has \"closed\" and "
                 "\"vertices\")"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [1]]}]}]})",
                 ": polygon 0 \"a\", loop 0, vertex 1: a vertex is [x, y] or [x, y, bulge], not "
                 "[1]"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [1, "2"]]}]}]})",
                 ": polygon 0 \"a\", loop 0, vertex 1: y must be a number, not the string \"2\""},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [-2e9, 0]]}]}]})",
                 ": polygon 0 \"a\", loop 0, vertex 1: x -2000000000.0 is beyond +/-1e9 mm"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"vertices": [[0, 0, 1e4], [1, 0]]}]}]})",
                 ": polygon 0 \"a\", loop 0, vertex 0: bulge 10000.0 is beyond +/-1e3"},
        BadInput{R"({"polygons": [{"name": "a", "loops": [{"closed": false,
                 "vertices": [[0, 0], [1, 0, 0.5]]}]}]})",
                 ": polygon 0 \"a\", loop 0, vertex 1: an open loop's last vertex has no edge to "
                 "bend, so it takes no bulge"},
        BadInput{R"({"shapes": []})",
                 ": neither a plan (an object with \"polygons\") nor GeoJSON (an object with a "
                 "GeoJSON \"type\")"},
        BadInput{R"([1, 2])",
                 ": neither a plan (an object with \"polygons\") nor GeoJSON (an object with a "
                 "GeoJSON \"type\")"},
    });
}

TEST(PlanTest, BadGeoJsonNamesThePlaceAndTheReason) {
    ExpectErrors({
        BadInput{R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [0, 0]]]})",
                 ": ring 0: a ring needs at least 3 distinct positions, this one has 2"},
        BadInput{R"({"type": "Polygon", "coordinates": [[]]})",
                 ": ring 0: the ring is empty (no positions)"},
        BadInput{R"({"type": "Polygon", "coordinates": []})", ": the polygon has no rings"},
        BadInput{R"({"type": "FeatureCollection", "features": [{"type": "Feature"}]})",
                 ": feature 0: the feature has no \"geometry\""},
        BadInput{R"({"type": "FeatureCollection", "features": [{"type": "Feature",
                 "geometry": {"type": "Circle"}}]})",
                 ": feature 0: unknown geometry type \"Circle\""},
        BadInput{R"({"type": "FeatureCollection", "features": [{"type": "Feature",
                 "geometry": {"type": "MultiPolygon", "coordinates": [[[[0, 0], [1, 0],
                 [1, true]]]]}}]})",
                 ": feature 0, part 0, ring 0, position 2: y must be a number, not true"},
        BadInput{R"({"type": "FeatureCollection"})",
                 ": a FeatureCollection needs a \"features\" array"},
    });
}

// A loop of more than kMaxLoopVertices vertices is refused, in a plan as in GeoJSON (whose ring
// repeats its first position at the end, which does not count). Only the refusals are read: a
// million vertices take seconds in a debug build.
TEST(PlanTest, ALoopOfTooManyVerticesIsRefused) {
    std::string positions;
    for (std::size_t i = 0; i <= kMaxLoopVertices; ++i) {
        positions +=
            (i == 0 ? "[" : ",[") + std::to_string(i % 1000) + "," + std::to_string(i / 1000) + "]";
    }
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {R"({"polygons": [{"name": "a", "loops": [{"vertices": [)" + positions + "]}]}]}",
         "in.json: polygon 0 \"a\", loop 0: more than 1000000 vertices"},
        {R"({"type": "Polygon", "coordinates": [[)" + positions + ",[0,0]]]}",
         "in.json: ring 0: more than 1000000 positions (the closing one not counted)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stream(c.text, std::size_t{1} << 20).error, c.error);
    }
}

TEST(PlanTest, MalformedJsonGivesLineAndColumn) {
    struct Case {
        const char* text;
        const char* prefix;
    };
    // The place and the kind are the reader's; the detail after them is the JSON parser's own
    // wording, so only its shape is checked: there, on the same line, and without a second place.
    const Case cases[] = {
        {"{\n  \"units\": [1,,2]\n}", "in.json:2:15: malformed JSON: "},
        {"", "in.json:1:1: malformed JSON: "},
        {"{\"polygons\": [\n\n", "in.json:3:1: malformed JSON: "},
        // Beyond double's range: the parser names no place, the reader finds the number.
        {"{\n  \"polygons\": [1e999]}", "in.json:2:16: malformed JSON: "},
        // The number itself, not the string of the same text before it.
        {R"({"name": "1e309", "polygons": [1e309]})", "in.json:1:32: malformed JSON: "},
        {"{\"a\": [\"-1e999\",\n    -1e999]}", "in.json:2:5: malformed JSON: "},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_THAT(error, StartsWith(c.prefix)) << c.text;
        const std::string detail = error.substr(std::min(error.size(), std::strlen(c.prefix)));
        EXPECT_FALSE(detail.empty()) << c.text;
        EXPECT_EQ(detail.find('\n'), std::string::npos) << c.text;
        EXPECT_EQ(detail.find("column"), std::string::npos) << c.text;
    }
}

TEST(PlanTest, MessagesStayOnOneLineOfValidUtf8) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"a\nb\tc\rd", "a\\u000Ab\\u0009c\\u000Dd"},
        {"esc\x1B[2J del\x7F", "esc\\u001B[2J del\\u007F"},
        {"\xE7\xAA\x84 ok", "\xE7\xAA\x84 ok"},
        {"bad \xFF\xC3", "bad \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
        // C1 controls, NEL among them, and the line and paragraph separators.
        {"a\xC2\x80"
         "b\xC2\x85"
         "c\xC2\x9F"
         "d",
         "a\\u0080b\\u0085c\\u009Fd"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c",
         "a\\u2028b\\u2029c"},
        // The bidirectional controls, each range at both ends.
        {"\xD8\x9C|\xE2\x80\x8E|\xE2\x80\x8F", "\\u061C|\\u200E|\\u200F"},
        {"\xE2\x80\xAA|\xE2\x80\xAE|\xE2\x81\xA6|\xE2\x81\xA9", "\\u202A|\\u202E|\\u2066|\\u2069"},
        // Their neighbours are ordinary text: NBSP, ZWJ, U+2030, U+2065, U+206A, U+FFFE.
        {"\xC2\xA0\xE2\x80\x8D\xE2\x80\xB0\xE2\x81\xA5\xE2\x81\xAA\xEF\xBF\xBE",
         "\xC2\xA0\xE2\x80\x8D\xE2\x80\xB0\xE2\x81\xA5\xE2\x81\xAA\xEF\xBF\xBE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrintableText(c.text), c.shown) << c.text;
        EXPECT_EQ(PrintableText(c.shown), c.shown) << c.text;  // shown as it is
    }
    EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "a\\u0000b");  // a NUL, not an end

    // Quotes and backslashes of the name are escaped, the escapes PrintableText adds are not.
    EXPECT_EQ(QuotedName("say \"hi\"\n"), "\"say \\\"hi\\\"\\u000A\"");
    EXPECT_EQ(QuotedName("C:\\u000A \xE2\x80\xAE"), "\"C:\\\\u000A \\u202E\"");

    // Invalid UTF-8 inside the JSON reaches the message only as U+FFFD.
    const std::string message = ErrorOf("{\"polygons\": \"\xFF\"}");
    EXPECT_THAT(message, HasSubstr("malformed JSON"));
    EXPECT_EQ(PrintableText(message), message);
}

// Valid JSON that the reader refuses all the same, and JSON that breaks where it cannot be seen:
// each with the place of the token at fault.
TEST(PlanTest, RefusesWhatJsonLeavesOpenAtTheTokenAtFault) {
    const std::string deepArrays = std::string(257, '[') + std::string(257, ']');
    std::string deepObjects;
    for (int i = 0; i < 257; ++i) {
        deepObjects += "{\"a\":";
    }
    deepObjects += "0" + std::string(257, '}');
    // A feature's "type" nested 200,000 deep (400 KB): refused at level 257, and nothing of it is
    // copied or walked, so no stack depth is needed.
    const std::string deepType = R"({"type": "FeatureCollection", "features": [{"type": )" +
                                 std::string(200000, '[') + std::string(200000, ']') + "}]}";
    const std::string nulAfter = std::string(R"({"polygons": []})") + '\0' + "garbage";
    const std::string nulAfterSpace = std::string("{\"polygons\": []}\n ") + '\0';
    // Every kind of token before the duplicate, so that its place counts them all right.
    const std::string allTokens =
        "{\"n\\\"a,m:e]\": [true, false, null, -1.5e+3, 0, 12, {}, [], \"\\\\\"],\n"
        "  \"units\": \"mm\", \"units\": \"mm\"}";
    struct Case {
        std::string text;
        std::string message;  // after "in.json"
    };
    const Case cases[] = {
        {deepArrays,
         ":1:257: nested deeper than 256 levels of arrays and objects, the most the "
         "reader takes"},
        {deepObjects,
         ":1:1281: nested deeper than 256 levels of arrays and objects, the most "
         "the reader takes"},
        {deepType,
         ":1:306: nested deeper than 256 levels of arrays and objects, the most the "
         "reader takes"},
        {nulAfter, ":1:17: malformed JSON: a NUL byte after the end of the document"},
        {nulAfterSpace, ":2:2: malformed JSON: a NUL byte after the end of the document"},
        {R"({"polygons": []} x)", ":1:18: malformed JSON: text after the end of the document"},
        {"[1]\n\n  ]", ":3:3: malformed JSON: text after the end of the document"},
        {"12 13", ":1:4: malformed JSON: text after the end of the document"},
        // A number ends where JSON's grammar says: no digit after a leading 0, no second
        // fraction or exponent.
        {"04", ":1:2: malformed JSON: text after the end of the document"},
        {"-0.5e+3.5", ":1:8: malformed JSON: text after the end of the document"},
        {"1.25E-2e1", ":1:8: malformed JSON: text after the end of the document"},
        {"-00", ":1:3: malformed JSON: text after the end of the document"},
        // Duplicate keys, in a plan and in the GeoJSON members the reader takes.
        {R"({"polygons": [{"loops": [{"closed": false, "closed": true, "vertices": []}]}]})",
         ":1:44: duplicate key \"closed\" (a key may appear once in an object)"},
        {R"({"polygons": [], "polygons": []})",
         ":1:18: duplicate key \"polygons\" (a key may appear once in an object)"},
        {R"({"polygons": [{"name": "a", "loops": [], "name": "b"}]})",
         ":1:42: duplicate key \"name\" (a key may appear once in an object)"},
        {R"({"type": "Polygon", "coordinates": [], "type": "Point"})",
         ":1:40: duplicate key \"type\" (a key may appear once in an object)"},
        {R"({"type": "Feature", "properties": {"name": "a", "name": "b"}, "geometry": null})",
         ":1:49: duplicate key \"name\" (a key may appear once in an object)"},
        {R"({"type": "Polygon", "coordinates": [], "coordinates": []})",
         ":1:40: duplicate key \"coordinates\" (a key may appear once in an object)"},
        {allTokens, ":2:18: duplicate key \"units\" (a key may appear once in an object)"},
        // A ring of one position repeated is no ring, whatever its length.
        {R"({"type": "Polygon", "coordinates": [[[1, 1], [1, 1], [1, 1], [1, 1]]]})",
         ": ring 0: a ring needs at least 3 distinct positions, this one has 1"},
        {R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 0], [-0, 0], [0, 0]]]})",
         ": ring 0: a ring needs at least 3 distinct positions, this one has 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), "in.json" + c.message) << c.text.substr(0, 80);
    }

    // Just within the limits: 256 levels, a byte order mark, white space after the end.
    EXPECT_NO_THROW(ParseJson(std::string(256, '[') + std::string(256, ']'), "in.json"));
    EXPECT_EQ(ParseJson("\xEF\xBB\xBF {\"a\": [1, 2]} \r\n\t", "in.json"),
              nlohmann::json::parse(R"({"a": [1, 2]})"));
    EXPECT_EQ(Read(R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 0], [0, 1]]]})")
                  .polygons.size(),
              1u);
}

// The streaming reader tells the format wherever its keys come, and reads the members it needs
// in any order; each case is read by both readers (Read), which must agree.
// The reader's lexer converts numbers itself; each must be the double strtod gives for the same
// text (the C library is the reference), to the last bit and the sign of zero: halfway cases,
// long mantissas, subnormals and numbers too small for a double among them.
TEST(PlanTest, NumbersReadAsStrtodReadsThem) {
    const char* const numbers[] = {
        "0.1",
        "-0.0",
        "0.30000000000000004",
        "1E2",
        "-7.25e-1",
        "1.5e+3",
        "999999999.99999999999",
        "123456.789012345678901234567890",
        // Exactly halfway between 1 and the next double (rounds to even), and just above it.
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203126",
        "2.2250738585072011e-308",
        "4.9406564584124654e-324",
        "1e-400",
        "-1e-400",
    };
    for (const char* const number : numbers) {
        SCOPED_TRACE(number);
        const ReadResult result = Read(std::string(R"({"polygons": [{"loops": [{"vertices": [[)") +
                                       number + R"(, 5], [1, 0], [0, 1]]}]}]})");
        ASSERT_EQ(result.error, "");
        const double x = result.polygons.at(0).loops.at(0).vertices.at(0).x;
        const double expected = std::strtod(number, nullptr);
        EXPECT_EQ(x, expected);
        EXPECT_EQ(std::signbit(x), std::signbit(expected));
    }
}

TEST(PlanTest, KeysComeInAnyOrder) {
    const std::string square = "[[[0, 0], [4, 0], [4, 4], [0, 4]]]";
    const std::string feature = R"({"geometry": {"coordinates": )" + square +
                                R"(, "type": "Polygon"}, "properties": {"name": "f"},
        "type": "Feature"})";
    struct Case {
        const char* what;
        std::string text;
        std::size_t polygons;
        std::size_t notes;
    };
    const Case cases[] = {
        {"features before type, as sorted keys put them",
         R"({"features": [)" + feature + ", " + feature +
             R"(, {"type": "Feature", "geometry": null}], "type": "FeatureCollection"})",
         2, 1},
        {"type between features and other members",
         R"({"bbox": [0, 0, 4, 4], "features": [)" + feature +
             R"(], "type": "FeatureCollection", "name": "site"})",
         1, 0},
        {"a plan's units after its polygons",
         R"({"polygons": [{"loops": [{"vertices": [[0, 0], [1, 0], [1, 1]]}]}], "units": "mm"})", 1,
         0},
        {"a plan with a member named features before its polygons",
         R"({"features": [)" + feature +
             R"(], "polygons": [{"loops": [{"vertices": [[0, 0], [1, 0], [1, 1]]}]}]})",
         1, 0},
        {"a Feature whose type comes last", feature, 1, 0},
        {"a Feature with a member named features",
         R"({"features": [)" + feature + R"(], "type": "Feature", "geometry": {"type":
             "MultiPolygon", "coordinates": [)" +
             square + ", " + square + "]}}",
         2, 0},
        {"a bare geometry whose type comes last",
         R"({"coordinates": )" + square + R"(, "type": "Polygon"})", 1, 0},
    };
    // With the unit given, so that the coordinates, small as they are, raise no note on degrees.
    ReadOptions options;
    options.unitGiven = true;
    for (const Case& c : cases) {
        const ReadResult result = Read(c.text, options);
        EXPECT_EQ(result.error, "") << c.what;
        EXPECT_EQ(result.polygons.size(), c.polygons) << c.what;
        EXPECT_EQ(result.notes.size(), c.notes) << c.what;
    }
    EXPECT_EQ(Read(cases[0].text).polygons[1].name, "f");

    // Whichever of the two comes second, a plan's "polygons" and a GeoJSON "type" together are
    // neither, since what they are would depend on the order of the keys.
    const char* const both =
        ": both \"polygons\" (a plan) and a GeoJSON \"type\": the object can be only one";
    ExpectErrors({
        BadInput{R"({"type": "FeatureCollection", "features": [], "polygons": []})", both},
        BadInput{R"({"polygons": [], "type": "Polygon"})", both},
        BadInput{R"({"polygons": [{"loops": [{"vertices": [[0, 0], [1, 0], [1, 1]]}]}],
                 "type": "Feature"})",
                 both},
    });
}

// Features read before the format is known are held up to a bound; beyond it an input that can
// be rewound is read again, any other refused.
TEST(PlanTest, FeaturesBeforeTheTypeAreHeldWithinABound) {
    std::string text = R"({"features": [)";
    for (int i = 0; i < 50; ++i) {
        text += std::string(i == 0 ? "" : ", ") + R"({"type": "Feature", "id": )" +
                std::to_string(i) +
                R"(, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]}})";
    }
    text += R"(], "type": "FeatureCollection"})";
    ReadOptions small;
    small.maxHeldFeatureBytes = 1000;  // about ten of the features

    const ReadResult whole = ReadWhole(text);
    const ReadResult again = Stream(text, 64, small, true);
    EXPECT_EQ(again.error, "");
    EXPECT_TRUE(again.polygons == whole.polygons);
    ASSERT_EQ(again.polygons.size(), 50u);
    EXPECT_EQ(again.polygons[49].name, "49");

    const ReadResult once = Stream(text, 64, small, false);
    EXPECT_THAT(once.error, StartsWith("in.json:1:"));
    EXPECT_THAT(once.error, HasSubstr(": the features run past 1000 bytes before the object's "
                                      "\"type\" says what they are; put \"type\" first"));
    EXPECT_TRUE(once.polygons.empty());
}

// A fault late in the input comes after the polygons before it, which have been handed on; of
// two faults, the first in the text is named.
TEST(PlanTest, AFaultAfterGoodPolygonsEndsTheReadingThere) {
    std::string text = "{\"polygons\": [\n";
    const int good = 3000;  // some 200 KB: the fault lies pieces away from the start
    for (int i = 0; i < good; ++i) {
        text += R"(  {"name": "p)" + std::to_string(i) +
                R"(", "loops": [{"vertices": [[0, 0], [10, 0], [10, 10], [0, 10]]}]},)" + "\n";
    }
    text += R"(  {"name": "bad", "loops": [{"vertices": [[0, 0], [1, 0]], "vertices": []}]}]})";
    const std::string expected =
        "in.json:" + std::to_string(good + 2) +
        ":60: duplicate key \"vertices\" (a key may appear once in an object)";
    for (const std::size_t piece : {std::size_t{4096}, std::size_t{1} << 20}) {
        const ReadResult streamed = Stream(text, piece);
        EXPECT_EQ(streamed.error, expected) << piece;
        EXPECT_EQ(streamed.polygons.size(), static_cast<std::size_t>(good)) << piece;
    }
    EXPECT_EQ(ReadWhole(text).error, expected);

    // The first fault in the text, not the first kind of fault.
    const ReadResult first = Stream(R"({"polygons": [1,,2]})", 4);
    EXPECT_EQ(first.error,
              "in.json: polygon 0: a polygon is an object {\"name\": ..., \"loops\": "
              "[...]}, not 1");
}

TEST(PlanTest, FeaturesAreNamedByTheChosenProperty) {
    const std::string text = R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"name": "n0", "code": "C0"}, "geometry": {"type":
         "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]}},
        {"type": "Feature", "id": "id1", "properties": {"code": 42}, "geometry": {"type":
         "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]}},
        {"type": "Feature", "id": "id2", "properties": {"code": null}, "geometry": {"type":
         "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]}},
        {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon",
         "coordinates": [[[0, 0], [1, 0], [1, 1]]]}}]})";
    ReadOptions byCode;
    byCode.nameProperty = "code";
    std::vector<std::string> names;
    for (const PlanPolygon& polygon : Read(text, byCode).polygons) {
        names.push_back(polygon.name);
    }
    // A string or a number; otherwise the id, then the place.
    EXPECT_EQ(names, (std::vector<std::string>{"C0", "42", "id2", "feature 3"}));
    EXPECT_EQ(Read(text).polygons[0].name, "n0");
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The heap while a plan of many small polygons streams through: what is held stays within a
// few pieces of input and one polygon's document, however long the plan. glibc's count of the
// bytes in use, sampled at each polygon (the sanitizers bring allocators of their own).
TEST(PlanTest, StreamingHoldsNoMoreThanAPolygonBesidesItsPieces) {
    std::string polygon = R"({"name": "slab", "loops": [{"vertices": [)";
    for (int i = 0; i < 16; ++i) {
        polygon += std::string(i == 0 ? "" : ", ") + "[" + std::to_string(i * 100) + ", " +
                   std::to_string((i * 37) % 100) + "]";
    }
    polygon += "]}]}";
    std::string text = R"({"polygons": [)";
    while (text.size() < (std::size_t{4} << 20)) {
        text += polygon + ",\n";
    }
    text += polygon + "]}";

    const auto inUse = [] { return mallinfo2().uordblks; };
    const std::size_t before = inUse();
    std::size_t peak = 0;
    std::size_t count = 0;
    ReadPolygons(text, "in.json",
                 [&](PlanPolygon&&) {
                     peak = std::max(peak, inUse() - before);
                     ++count;
                 },
                 {});
    EXPECT_GT(count, 10000u);
    // Two 64 KiB pieces and their growth, one polygon's document (some KiB): a document of the
    // whole 4 MiB would take ten times that much.
    EXPECT_LT(peak, std::size_t{512} << 10);
}
#endif

}  // namespace
}  // namespace tamo::tool
