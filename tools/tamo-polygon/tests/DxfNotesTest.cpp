// The DXF reader's notes on what it does not draw, and INSERT in rows and columns.

#include <cstddef>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DxfText.h"
#include "readers/DxfReader.h"

namespace tamo::tool {
namespace {

using testing::Drawing;
using ::testing::ElementsAreArray;
using testing::ErrorOf;
using ::testing::HasSubstr;
using testing::Options;
using testing::Read;
using testing::ReadText;

// The line on which `entity` (its groups as written) starts in `text`.
std::size_t LineOf(const std::string& text, const std::string& entity) {
    const std::size_t at = text.find(entity);
    EXPECT_NE(at, std::string::npos) << entity;
    std::size_t line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

std::string Block(const std::string& name, const std::string& entities) {
    return "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n" + entities + "0\nENDBLK\n";
}

// Skip reasons that no reader of more entity types does away with: a line of no length, a
// circle of no radius, a polyline of one vertex.
std::string ZeroLine(const std::string& handle) {
    return "0\nLINE\n5\n" + handle + "\n10\n5\n20\n5\n11\n5\n21\n5\n";
}
std::string ZeroCircle(const std::string& handle) {
    return "0\nCIRCLE\n5\n" + handle + "\n10\n0\n20\n0\n40\n0\n";
}
const std::string kOneVertex = "0\nLWPOLYLINE\n5\nP1\n90\n1\n10\n5\n20\n5\n";
const std::string kSquare =
    "0\nLWPOLYLINE\n5\nSQ\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n100\n";

TEST(DxfNotes, TellsOfWhatIsDrawnAndSumsUpTheRest) {
    // USED is inserted twice, OUTER once (bringing INNER), LONELY only from paper space, UNUSED
    // never.
    const std::string blocks =
        Block("USED", kSquare + ZeroLine("Z1") + "0\nTEXT\n5\nT1\n1\nC1\n") +
        Block("UNUSED", ZeroLine("Z2") + kOneVertex + "0\nTEXT\n5\nT2\n" + ZeroCircle("C0")) +
        Block("INNER", ZeroCircle("C1")) + Block("OUTER", "0\nINSERT\n5\nN1\n2\nINNER\n") +
        Block("LONELY", ZeroCircle("C2"));
    const std::string entities =
        "0\nWIPEOUT\n5\nW1\n0\nINSERT\n5\nI1\n2\nUSED\n0\nIMAGE\n5\nM1\n"
        "0\nINSERT\n5\nI2\n2\nUSED\n10\n500\n0\nINSERT\n5\nI3\n2\nOUTER\n"
        "0\nTEXT\n5\nT3\n0\nTEXT\n5\nT4\n0\nPOINT\n5\nQ1\n0\nDIMENSION\n5\nD1\n2\n*D1\n"
        "0\nMTEXT\n5\nX1\n"
        "0\nLWPOLYLINE\n5\nP2\n67\n1\n10\n0\n20\n0\n10\n1\n20\n0\n"
        "0\nINSERT\n5\nI4\n67\n1\n2\nLONELY\n";
    const std::string text = Drawing(entities, blocks);
    const Read read = ReadText(text);
    const auto at = [&](const std::string& entity) {
        return "t.dxf: line " + std::to_string(LineOf(text, entity)) + ": ";
    };
    const std::vector<std::string> expected = {
        at("0\nWIPEOUT\n5\nW1\n") +
            "WIPEOUT #W1: a wipeout (a masking frame, not an outline), "
            "skipped",
        // Held with USED until I1 places it, and not again for I2.
        at(ZeroLine("Z1")) + "LINE #Z1: a line of zero length, skipped",
        at("0\nIMAGE\n5\nM1\n") + "IMAGE #M1: an image (a raster picture, not an outline), skipped",
        // INNER is placed through OUTER.
        at(ZeroCircle("C1")) + "CIRCLE #C1: a circle of no radius, skipped",
        // TEXT #T1 of USED counts; TEXT #T2 of UNUSED does not.
        "t.dxf: not read: TEXT 3, DIMENSION 1, MTEXT 1, POINT 1 (annotation and other entities "
        "that draw no outline)",
        "t.dxf: paper space, skipped: INSERT 1, LWPOLYLINE 1 (sheets and title blocks, not the "
        "plan)",
        "t.dxf: not drawn: 4 entities in blocks no INSERT uses (CIRCLE 2, LINE 1, LWPOLYLINE 1)",
    };
    EXPECT_THAT(read.notes, ElementsAreArray(expected));
    ASSERT_EQ(read.polygons.size(), 2u);
    EXPECT_EQ(read.polygons[0].name, "0 #I1/SQ");
    EXPECT_EQ(read.polygons[1].name, "0 #I2/SQ");
}

TEST(DxfNotes, HoldsAtMostTheBoundOfNotesPerBlock) {
    std::string many;
    for (std::size_t i = 0; i < kMaxDxfBlockNotes + 2; ++i) {
        many += ZeroLine("A" + std::to_string(i));
    }
    many += ZeroCircle("C");
    const std::string blocks = Block("MANY", many);
    struct Case {
        const char* what;
        std::string entities;
        std::size_t kept;  // notes of single entities
        std::string last;
    };
    const Case cases[] = {
        {"placed twice", "0\nINSERT\n5\n1\n2\nMANY\n0\nINSERT\n5\n2\n2\nMANY\n", kMaxDxfBlockNotes,
         "t.dxf: block \"MANY\": 3 more entities skipped (LINE 2, CIRCLE 1)"},
        {"never placed", "", 0,
         "t.dxf: not drawn: 13 entities in blocks no INSERT uses (LINE 12, CIRCLE 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Drawing(c.entities, blocks);
        const Read read = ReadText(text);
        ASSERT_EQ(read.notes.size(), c.kept + 1);
        for (std::size_t i = 0; i < c.kept; ++i) {
            const std::string line = ZeroLine("A" + std::to_string(i));
            EXPECT_EQ(read.notes[i], "t.dxf: line " + std::to_string(LineOf(text, line)) +
                                         ": LINE #A" + std::to_string(i) +
                                         ": a line of zero length, skipped");
        }
        EXPECT_EQ(read.notes.back(), c.last);
    }
}

TEST(DxfNotes, ListsTheMostFrequentTypesAndCountsTheOthers) {
    // Twelve types the reader does not know, one of them twice: the most frequent first, then
    // by type, ten of them, and the two left over in one count.
    std::string entities;
    for (int i = 1; i <= 12; ++i) {
        entities += "0\nT" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
    }
    entities += "0\nT12\n";
    const Read read = ReadText(Drawing(entities));
    EXPECT_THAT(read.notes,
                ElementsAreArray({"t.dxf: not read: T12 2, T01 1, T02 1, T03 1, T04 1, T05 1, "
                                  "T06 1, T07 1, T08 1, T09 1, 2 other types 2 (annotation and "
                                  "other entities that draw no outline)"}));
}

// ---- INSERT in rows and columns ---------------------------------------------------------------

struct Start {
    double x, y;
};

TEST(DxfArrays, PlacesEachCopyAlongTheRotatedUnscaledGrid) {
    // Block B holds an open polyline from (0, 0) to (1, 0) on layer "0"; each copy's polygon is
    // named after the insert's copy and starts where the grid puts it, the block scaled.
    const std::string block =
        Block("B", "0\nLWPOLYLINE\n5\nA\n8\n0\n90\n2\n10\n0\n20\n0\n10\n1\n20\n0\n");
    struct Case {
        const char* what;
        std::string groups;  // the INSERT's, after its block's name
        std::vector<std::string> names;
        std::vector<Start> starts;
        Start along;  // from start to end: the block's scale and rotation
    };
    const Case cases[] = {
        {"2 rows, 3 columns, rotated 90 degrees, scale 2",
         "10\n100\n20\n0\n41\n2\n42\n2\n50\n90\n70\n3\n71\n2\n44\n10\n45\n20\n",
         {"L #1[0,0]/A", "L #1[0,1]/A", "L #1[0,2]/A", "L #1[1,0]/A", "L #1[1,1]/A", "L #1[1,2]/A"},
         {{100, 0}, {100, 10}, {100, 20}, {80, 0}, {80, 10}, {80, 20}},
         {0, 2}},
        {"one row and one column: the plain name",
         "10\n100\n20\n0\n70\n1\n71\n1\n44\n10\n45\n10\n",
         {"L #1/A"},
         {{100, 0}},
         {1, 0}},
        {"no row spacing: one row",
         "10\n100\n20\n0\n70\n2\n71\n3\n44\n10\n",
         {"L #1[0,0]/A", "L #1[0,1]/A"},
         {{100, 0}, {110, 0}},
         {1, 0}},
        {"a count of 0 read as 1",
         "10\n100\n20\n0\n70\n0\n71\n2\n44\n7\n45\n5\n",
         {"L #1[0,0]/A", "L #1[1,0]/A"},
         {{100, 0}, {100, 5}},
         {1, 0}},
        {"mirrored extrusion: the grid in the insert's OCS",
         "10\n100\n20\n0\n70\n2\n44\n10\n230\n-1\n",
         {"L #1[0,0]/A", "L #1[0,1]/A"},
         {{-100, 0}, {-110, 0}},
         {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(Drawing("0\nINSERT\n5\n1\n8\nL\n2\nB\n" + c.groups, block));
        EXPECT_TRUE(read.notes.empty()) << ::testing::PrintToString(read.notes);
        ASSERT_EQ(read.polygons.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const PlanPolygon& polygon = read.polygons[i];
            EXPECT_EQ(polygon.name, c.names[i]);
            const std::vector<PlanVertex>& v = polygon.loops[0].vertices;
            ASSERT_EQ(v.size(), 2u);
            EXPECT_NEAR(v[0].x, c.starts[i].x, 1e-9);
            EXPECT_NEAR(v[0].y, c.starts[i].y, 1e-9);
            EXPECT_NEAR(v[1].x - v[0].x, c.along.x, 1e-9);
            EXPECT_NEAR(v[1].y - v[0].y, c.along.y, 1e-9);
        }
    }
}

TEST(DxfArrays, NamesCopiesWithinBlocksAfterEveryInsert) {
    // The drawing inserts PAIR, which holds B in one row of two columns.
    const std::string blocks =
        Block("B", "0\nLWPOLYLINE\n5\nA\n8\nK\n90\n2\n10\n0\n20\n0\n10\n1\n20\n0\n") +
        Block("PAIR", "0\nINSERT\n5\n7\n2\nB\n70\n2\n44\n50\n");
    const Read read = ReadText(Drawing("0\nINSERT\n5\n1\n2\nPAIR\n10\n1000\n", blocks));
    ASSERT_EQ(read.polygons.size(), 2u);
    EXPECT_EQ(read.polygons[0].name, "K #1/7[0,0]/A");
    EXPECT_EQ(read.polygons[1].name, "K #1/7[0,1]/A");
    EXPECT_EQ(read.polygons[1].loops[0].vertices[0].x, 1050.0);
}

TEST(DxfArrays, RefusesCountsBeyondTheBoundAndCopiesBeyondTheLimit) {
    const std::string empty = Block("E", "");
    struct Case {
        std::string groups;
        std::string at;  // where the error is: the group at fault, or the INSERT
        std::string message;
    };
    const Case cases[] = {
        {"70\n32768\n44\n1\n", "70\n32768\n", "INSERT #1: column count 32768 beyond 0 to 32767"},
        {"71\n-1\n45\n1\n", "71\n-1\n", "INSERT #1: row count -1 beyond 0 to 32767"},
        // 32767 x 32767 copies of an empty block: refused before the first copy, as each copy
        // counts.
        {"70\n32767\n71\n32767\n44\n1\n45\n1\n", "0\nINSERT\n",
         "INSERT #1: inserts make more than 2000000 entities"},
    };
    for (const Case& c : cases) {
        const std::string text = Drawing("0\nINSERT\n5\n1\n2\nE\n" + c.groups, empty);
        EXPECT_EQ(ErrorOf(text), "t.dxf:" + std::to_string(LineOf(text, c.at)) + ": " + c.message);
    }
    // Within the limit: copies of an empty block make nothing.
    EXPECT_TRUE(
        ReadText(Drawing("0\nINSERT\n5\n1\n2\nE\n70\n1000\n71\n1000\n44\n1\n45\n1\n", empty))
            .polygons.empty());
    EXPECT_THAT(
        ErrorOf(Drawing("0\nINSERT\n5\n1\n2\nE\n70\n1000\n71\n2001\n44\n1\n45\n1\n", empty)),
        HasSubstr("inserts make more than"));
}

}  // namespace
}  // namespace tamo::tool
