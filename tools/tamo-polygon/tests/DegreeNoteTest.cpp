// GeoJSON whose coordinates look like longitude and latitude, read without --units: one note,
// from either reader, however the input is read.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "readers/Plan.h"

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;

// Builds small GeoJSON texts and checks which notes two ways of reading them give: ReadPolygons,
// fed the text through Pieces, and ForEachPolygon, given the result of ParseJson. Both helpers
// throw the polygons away and gather the notes in a vector, which Codes reduces to message codes.
// The first test runs each case through both paths against one expected list, so the two cannot
// drift apart unnoticed. The second looks at the wording of a single note.
std::string Feature(const std::string& ring) {
    return R"({"type": "Feature", "properties": {"name": "canton"}, "geometry": {"type":
        "Polygon", "coordinates": [)" +
           ring + "]}}";
}

std::string Collection(const std::string& ring) {
    return R"({"type": "FeatureCollection", "features": [)" + Feature(ring) + "]}";
}

// Around Switzerland, in degrees.
const std::string kLonLat = "[[5.9, 45.8], [10.5, 45.8], [10.5, 47.8], [5.9, 47.8], [5.9, 45.8]]";

std::vector<Note> StreamedNotes(const std::string& text, const ReadOptions& options) {
    std::vector<Note> notes;
    std::size_t offset = 0;
    ReadPolygons(
        testing::Pieces(text, 5, offset, true), "in.geojson", [](PlanPolygon&&) {},
        [&](const Note& note) { notes.push_back(note); }, options);
    return notes;
}

std::vector<Note> WholeNotes(const std::string& text, const ReadOptions& options) {
    std::vector<Note> notes;
    ForEachPolygon(
        ParseJson(text, "in.geojson"), "in.geojson", [](PlanPolygon&&) {},
        [&](const Note& note) { notes.push_back(note); }, options);
    return notes;
}

// Keeps order and repeats, so a note given twice yields a longer list and fails the comparison.
std::vector<MessageCode> Codes(const std::vector<Note>& notes) {
    std::vector<MessageCode> codes;
    for (const Note& note : notes) {
        codes.push_back(note.code);
    }
    return codes;
}

TEST(DegreeNoteTest, OneNoteWhereEveryCoordinateLooksLikeDegreesAndNoUnitIsGiven) {
    ReadOptions given;
    // Same coordinates as the first case, so the given unit alone accounts for the empty list
    // expected.
    given.unitGiven = true;
    given.unitInMillimetres = 1000.0;
    ReadOptions sortedKeys;
    sortedKeys.maxHeldFeatureBytes = 1;  // the type after the features: read a second time
    const std::vector<MessageCode> degrees = {MessageCode::kLooksLikeDegrees};
    struct Case {
        const char* what;
        std::string text;
        ReadOptions options;
        std::vector<MessageCode> codes;
    };
    // The limits are inclusive: a ring reaching exactly 180 and 90 is noted, while a single 180.5
    // or -90.5 among otherwise fitting vertices is enough to drop the note. Small numbers alone do
    // not bring it either: the plan with corners from 0 to 1 expects none, and the lone point
    // expects only the note on its skipped geometry.
    const std::vector<Case> cases = {
        {"longitude and latitude", Collection(kLonLat), {}, degrees},
        {"on the bounds", Collection("[[-180, -90], [180, -90], [180, 90]]"), {}, degrees},
        {"a unit given", Collection(kLonLat), given, {}},
        {"one x beyond 180", Collection("[[5.9, 45.8], [180.5, 45.8], [10.5, 47.8]]"), {}, {}},
        {"one y beyond 90", Collection("[[5.9, 45.8], [10.5, -90.5], [10.5, 47.8]]"), {}, {}},
        {"a plan as small",
         R"({"polygons": [{"loops": [{"vertices": [[0, 0], [1, 0], [1, 1]]}]}]})",
         {},
         {}},
        {"no polygon at all",
         R"({"type": "Feature", "properties": {}, "geometry": {"type": "Point",
             "coordinates": [5.9, 45.8]}})",
         {},
         {MessageCode::kSkippedGeometry}},
        {"read twice, noted once",
         R"({"features": [)" + Feature(kLonLat) + R"(], "type": "FeatureCollection"})", sortedKeys,
         degrees},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Codes(StreamedNotes(c.text, c.options)), c.codes);
        EXPECT_EQ(Codes(WholeNotes(c.text, c.options)), c.codes);
    }
}

// The note says what the coordinates look like, and that a unit cannot fix it: project first.
TEST(DegreeNoteTest, TheNoteSaysHowToGiveLengths) {
    const std::vector<Note> notes = StreamedNotes(Collection(kLonLat), {});
    // Stops the test here unless there is exactly one note, since the lines below index notes[0].
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].source, "in.geojson");
    EXPECT_EQ(notes[0].place, "");
    // Searching backwards from position 0 can match only at the start, so this checks a prefix:
    // the text follows the source directly, with no place between them.
    EXPECT_EQ(notes[0].Line().rfind("in.geojson: every coordinate lies within +-180 and +-90", 0),
              0u);
    EXPECT_THAT(notes[0].text, HasSubstr("longitude and latitude in degrees"));
    EXPECT_THAT(notes[0].text, HasSubstr("no --units makes degrees lengths"));
    EXPECT_THAT(notes[0].text, HasSubstr("ogr2ogr -t_srs EPSG:326NN projected.geojson in.geojson"));
    EXPECT_THAT(notes[0].text, HasSubstr("--units m"));
}

}  // namespace
}  // namespace tamo::tool
