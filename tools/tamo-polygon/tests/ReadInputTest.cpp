#include "readers/ReadInput.h"

#include <algorithm>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using ::testing::ElementsAre;

// A small drawing: a closed square on S-SLAB and a chain of two lines on S-EDGE.
const std::string kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n5\nA1\n8\nS-SLAB\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1000\n20\n0\n42\n0.5\n"
    "10\n1000\n20\n1000\n10\n0\n20\n1000\n"
    "0\nLINE\n5\nB1\n8\nS-EDGE\n10\n0\n20\n-500\n11\n800\n21\n-500\n"
    "0\nLINE\n5\nB2\n8\nS-EDGE\n10\n800\n20\n-500\n11\n800\n21\n-900\n"
    "0\nENDSEC\n0\nEOF\n";

// GeoJSON whose "type" comes after its features, which the reader holds until it knows what
// they are (or reads again where it can).
std::string LateTypedGeoJson(int features) {
    std::string text = R"({"features": [)";
    for (int i = 0; i < features; ++i) {
        text += std::string(i == 0 ? "" : ", ") + R"({"type": "Feature", "id": )" +
                std::to_string(i) +
                R"(, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]}})";
    }
    return text + R"(], "type": "FeatureCollection"})";
}

// A polygon in one line of text, so that readings compare whole.
std::string Describe(const PlanPolygon& polygon) {
    std::ostringstream out;
    out.precision(17);
    out << polygon.name << " [" << polygon.layer << "]";
    for (const PlanLoop& loop : polygon.loops) {
        out << (loop.closed ? " closed" : " open");
        for (const PlanVertex& v : loop.vertices) {
            out << " (" << v.x << ", " << v.y << ", " << v.bulge << ")";
        }
    }
    return out.str();
}

struct Reading {
    std::vector<std::string> polygons;
    std::vector<std::string> notes;
    std::string error;  // the InputError's message, empty where there was none
};

// `text` through ReadInput in pieces of `piece` bytes; `failAt`, where given, is the offset at
// which the input's read fails, as a disk that gives up.
Reading Read(const std::string& text, std::size_t piece, bool rewindable,
             const InputOptions& options, std::size_t failAt = std::string::npos) {
    std::size_t offset = 0;
    const ChunkedInput input = testing::Pieces(text, piece, offset, rewindable, failAt);
    Reading reading;
    try {
        const std::size_t count = ReadInput(
            input, "in", options,
            [&](PlanPolygon&& polygon) { reading.polygons.push_back(Describe(polygon)); },
            [&](const std::string& note) { reading.notes.push_back(note); });
        EXPECT_EQ(count, reading.polygons.size());
    } catch (const InputError& error) {
        reading.error = error.what();
    }
    return reading;
}

InputOptions DrawingOptions() {
    InputOptions options;
    options.dxf.joinTolerance = 1.0;
    return options;
}

// Each reader sees its input from the first byte, however the pieces fall around the bytes that
// told the format, and whether or not the input can be read again (a pipe cannot).
TEST(ReadInput, EachReaderGetsTheWholeInputFromItsFirstByte) {
    const InputOptions options = DrawingOptions();
    std::istringstream drawing(kDrawing);
    Reading direct;
    ForEachDxfPolygon(
        drawing, "in", options.dxf,
        [&](PlanPolygon&& polygon) { direct.polygons.push_back(Describe(polygon)); }, nullptr);
    ASSERT_THAT(direct.polygons, ElementsAre(::testing::StartsWith("S-SLAB #A1 [S-SLAB] closed"),
                                             ::testing::StartsWith("S-EDGE #B1 [S-EDGE] open")));

    const std::string plan =
        R"( {"polygons": [{"name": "c", "loops": [{"vertices": [[0, 0], [400, 0], [0, 400]]}]}]})";
    Reading planRead;
    ReadPolygons(
        plan, "in", [&](PlanPolygon&& polygon) { planRead.polygons.push_back(Describe(polygon)); },
        nullptr);
    ASSERT_EQ(planRead.polygons.size(), 1u);

    const std::string geoJson = LateTypedGeoJson(3);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, kFormatHeadBytes - 1,
                                    kFormatHeadBytes, std::size_t{1} << 16}) {
        for (const bool rewindable : {false, true}) {
            SCOPED_TRACE(std::to_string(piece) + (rewindable ? " rewindable" : " pipe"));
            EXPECT_EQ(Read(kDrawing, piece, rewindable, options).polygons, direct.polygons);
            EXPECT_EQ(Read(plan, piece, rewindable, options).polygons, planRead.polygons);
            const Reading features = Read(geoJson, piece, rewindable, options);
            EXPECT_EQ(features.error, "");
            EXPECT_THAT(features.polygons,
                        ElementsAre("0 [] closed (0, 0, 0) (1, 0, 0) (1, 1, 0)",
                                    "1 [] closed (0, 0, 0) (1, 0, 0) (1, 1, 0)",
                                    "2 [] closed (0, 0, 0) (1, 0, 0) (1, 1, 0)"));
        }
    }
}

// GeoJSON whose features outgrow what the reader holds is read a second time where the input
// can be rewound: the bytes that told the format must then not be served twice.
TEST(ReadInput, AnInputReadAgainStartsAtItsFirstByte) {
    InputOptions options = DrawingOptions();
    options.plan.maxHeldFeatureBytes = 1000;  // about ten of the features
    const std::string text = LateTypedGeoJson(50);
    const Reading again = Read(text, 64, true, options);
    EXPECT_EQ(again.error, "");
    ASSERT_EQ(again.polygons.size(), 50u);
    EXPECT_EQ(again.polygons[0], "0 [] closed (0, 0, 0) (1, 0, 0) (1, 1, 0)");
    EXPECT_EQ(again.polygons[49], "49 [] closed (0, 0, 0) (1, 0, 0) (1, 1, 0)");
    EXPECT_THAT(Read(text, 64, false, options).error, ::testing::HasSubstr("put \"type\" first"));
}

// A read error of the input, in the bytes that tell the format or later in a drawing, ends the
// reading with the input's own message.
TEST(ReadInput, AReadErrorOfTheInputIsItsOwnMessage) {
    ASSERT_GT(kDrawing.size(), kFormatHeadBytes + 8);
    for (const std::size_t failAt : {std::size_t{0}, std::size_t{10}, kFormatHeadBytes + 8}) {
        SCOPED_TRACE(failAt);
        EXPECT_EQ(Read(kDrawing, 8, false, DrawingOptions(), failAt).error,
                  "in: cannot read: Input/output error");
    }
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// An input that is neither DXF nor JSON text is told as such, at its first byte that says so;
// one that starts like JSON keeps the JSON reader's error and place.
TEST(ReadInput, AnInputOfNoKnownFormatSaysWhichFormatsItIsNot) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // its start
    };
    const std::string notKnown = ": not a plan, GeoJSON or DXF file: ";
    const Case cases[] = {
        {"PNG", "\x89PNG\r\n\x1a\n",
         "in:1:1" + notKnown + "it starts with \"\xEF\xBF\xBDPNG\\u000D"},
        {"README", "\n  # Plans\nread me\n",
         "in:2:3" + notKnown + "it starts with \"# Plans\\u000Aread me\\u000A\""},
        {"UTF-16", std::string("\xFF\xFE{\0}\0", 6), "in" + notKnown + "UTF-16 text"},
        {"binary DXF after a byte order mark",
         std::string("\xEF\xBB\xBF"
                     "AutoCAD Binary DXF\r\n\x1a\0",
                     25),
         "in:1:1" + notKnown + "it starts with \"AutoCAD Binary D\""},
        {"DXF with CR line ends", "0\rSECTION\r2\rENTITIES\r0\rENDSEC\r0\rEOF\r",
         "in:1:1" + notKnown + "it starts with \"0\\u000DSECTION\\u000D2\\u000DENTI\""},
        {"cut inside UTF-8", "x" + Repeated("\xC3\xA4", 9),
         "in:1:1" + notKnown + "it starts with \"x" + Repeated("\xC3\xA4", 7) + "\""},
        {"malformed JSON", "\xEF\xBB\xBF\n  {\"polygons\": [}", "in:2:17: malformed JSON"},
        {"malformed JSON array", " [1,", "in:1:5: malformed JSON"},
        {"only white space", "  \n ", "in:2:2: malformed JSON"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Read(c.text, 4, false, {}).error, ::testing::StartsWith(c.error)) << c.what;
    }
}

}  // namespace
}  // namespace tamo::tool
