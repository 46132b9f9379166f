#include "Plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct ReadResult {
    std::vector<PlanPolygon> polygons;
    std::vector<std::string> notes;
};

ReadResult Read(const std::string& text) {
    ReadResult result;
    const nlohmann::json document = ParseJson(text, "in.json");
    ForEachPolygon(
        document, "in.json",
        [&](PlanPolygon&& polygon) { result.polygons.push_back(std::move(polygon)); },
        [&](const std::string& note) { result.notes.push_back(note); });
    return result;
}

std::string ErrorOf(const std::string& text) {
    try {
        Read(text);
    } catch (const InputError& error) {
        return error.what();
    }
    return "(no error)";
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

    ASSERT_EQ(result.notes.size(), 2u);
    EXPECT_EQ(result.notes[0],
              "in.json: feature 2: LineString skipped (only Polygon and MultiPolygon are read)");
    EXPECT_EQ(result.notes[1], "in.json: feature 3: no geometry, skipped");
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

TEST(PlanTest, MalformedJsonGivesLineAndColumn) {
    struct Case {
        const char* text;
        const char* prefix;
    };
    const Case cases[] = {
        {"{\n  \"polygons\": [1,,2]\n}", "in.json:2:18: malformed JSON: syntax error"},
        {"", "in.json:1:1: malformed JSON: syntax error while parsing value - unexpected end"},
        {"{\"polygons\": [\n\n", "in.json:3:1: malformed JSON: syntax error"},
        // Beyond double's range: nlohmann names no place, the tool finds the number.
        {"{\n  \"polygons\": [1e999]}", "in.json:2:16: malformed JSON: number overflow"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(ErrorOf(c.text), StartsWith(c.prefix)) << c.text;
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
        // The number itself, not the string of the same text before it.
        {R"({"name": "1e309", "polygons": [1e309]})",
         ":1:32: malformed JSON: number overflow parsing '1e309'"},
        {"{\"a\": [\"-1e999\",\n    -1e999]}",
         ":2:5: malformed JSON: number overflow parsing '-1e999'"},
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

}  // namespace
}  // namespace tamo::tool
