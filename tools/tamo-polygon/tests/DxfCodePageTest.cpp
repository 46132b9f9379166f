#include "readers/DxfCodePage.h"

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DxfText.h"
#include "io/Piece.h"
#include "readers/DxfReader.h"
#include "text/Text.h"

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;

const char* const kFffd = "\xEF\xBF\xBD";

// What a drawing of that version and code page makes of one value's bytes.
struct Decoded {
    std::string text;
    std::string note;
};

Decoded DecodeOne(const std::string& acadver, const std::string& codePage,
                  const std::string& bytes) {
    dxf::TextDecoder decoder;
    decoder.Settle(acadver, codePage);
    std::string text = bytes;
    if (dxf::MayNeedDecoding(text)) {
        decoder.Decode(text);
    }
    return {text, decoder.Note()};
}

// Each code page's characters by their bytes, as the code pages' tables give them; bytes that a
// code page does not hold, and cut short; the escapes; and the rules for drawings that do not
// name their version or code page.
TEST(DxfCodePage, DecodesEachCodePageToUtf8) {
    struct Case {
        const char* acadver;
        const char* codePage;
        std::string bytes;
        std::string utf8;
        bool noted;  // some of it replaced by U+FFFD, which the note says
    };
    const std::string fffd = kFffd;
    const Case cases[] = {
        {"AC1015", "ANSI_1252", "trac\xE9", "trac\xC3\xA9", false},
        {"AC1015", "ANSI_1252", "\x80 5", "\xE2\x82\xAC 5", false},
        {"AC1015", "ansi_1252", "\xE9", "\xC3\xA9", false},
        {"AC1015", "ANSI_1250", "\x8A", "\xC5\xA0", false},
        {"AC1015", "ANSI_1251", "\xC0", "\xD0\x90", false},
        {"AC1015", "ANSI_1253", "\xE1", "\xCE\xB1", false},
        {"AC1015", "ANSI_1254", "\xF0", "\xC4\x9F", false},
        {"AC1015", "ANSI_1255", "\xE0", "\xD7\x90", false},
        {"AC1015", "ANSI_1256", "\xC7", "\xD8\xA7", false},
        {"AC1015", "ANSI_1257", "\xE0", "\xC4\x85", false},
        {"AC1015", "ANSI_1258", "\xC3", "\xC4\x82", false},
        {"AC1015", "ANSI_874", "\xA1", "\xE0\xB8\x81", false},
        {"AC1018", "ANSI_932", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC", false},
        {"AC1009", "ANSI_936", "\xD6\xD0", "\xE4\xB8\xAD", false},
        {"AC1015", "ANSI_949", "\xC7\xD1", "\xED\x95\x9C", false},
        {"AC1015", "ANSI_950", "\xA4\xA4", "\xE4\xB8\xAD", false},
        {"AC1015", "DOS437", "\x82", "\xC3\xA9", false},
        // A lead byte without its trail byte, a double-byte character cut short.
        {"AC1015", "ANSI_932", "\x81 z", fffd + " z", true},
        {"AC1015", "ANSI_932", "\x93\xFA\x93", "\xE6\x97\xA5" + fffd, true},
        // A name of a code page that is none: what is UTF-8 is kept, the rest replaced.
        {"AC1015", "ANSI_9999", "trac\xE9", "trac" + fffd, true},
        {"AC1015", "KLINGON", "trac\xC3\xA9", "trac\xC3\xA9", false},
        // The code page named holds before R2007, even where the bytes would be UTF-8.
        {"AC1015", "ANSI_1252", "\xC3\xA9", "\xC3\x83\xC2\xA9", false},
        // From R2007 on, UTF-8 whatever $DWGCODEPAGE says.
        {"AC1021", "ANSI_1252", "trac\xC3\xA9", "trac\xC3\xA9", false},
        {"AC1032", "ANSI_1252", "trac\xE9", "trac" + fffd, true},
        {"AC1027", "", "\xC0\xAF", fffd + fffd, true},  // an overlong '/'
        // No version, or no code page before R2007: UTF-8 kept, else the code page or ANSI_1252.
        {"", "", "trac\xC3\xA9", "trac\xC3\xA9", false},
        {"", "", "trac\xE9", "trac\xC3\xA9", false},
        {"", "ANSI_932", "\x93\xFA", "\xE6\x97\xA5", false},
        {"AC1015", "", "\xC3\xA9", "\xC3\xA9", false},
        {"AC1015", "", "\xE9", "\xC3\xA9", false},
        {"garbage", "", "\xE9", "\xC3\xA9", false},
        // Escapes, in either case of hex, after the code page is decoded; pairs of surrogates.
        {"AC1015", "ANSI_1252", "\\U+65E5", "\xE6\x97\xA5", false},
        {"AC1015", "ANSI_1252", "\xE9\\U+65e5!", "\xC3\xA9\xE6\x97\xA5!", false},
        {"AC1021", "", "x\\U+00E9\\U+00e9", "x\xC3\xA9\xC3\xA9", false},
        {"AC1015", "ANSI_932", "\x93\xFA\\U+0041",
         "\xE6\x97\xA5"
         "A",
         false},
        {"AC1015", "ANSI_1252", "\\U+D83D\\U+DE00", "\xF0\x9F\x98\x80", false},
        {"AC1015", "ANSI_1252", "\\U+D83Dx", fffd + "x", true},
        {"AC1015", "ANSI_1252", "\\U+DE00", fffd, true},
        // Not escapes: too short, not hex, no plus; a backslash alone.
        {"AC1015", "ANSI_1252", "\\U+12", "\\U+12", false},
        {"AC1015", "ANSI_1252", "\\U+12G4", "\\U+12G4", false},
        {"AC1015", "ANSI_1252", "\\U0041 \\", "\\U0041 \\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acadver) + " " + c.codePage + " " + PrintableText(c.bytes));
        const Decoded decoded = DecodeOne(c.acadver, c.codePage, c.bytes);
        EXPECT_EQ(decoded.text, c.utf8);
        EXPECT_TRUE(IsValidUtf8(decoded.text));
        EXPECT_EQ(!decoded.note.empty(), c.noted) << decoded.note;
    }
}

// The note names the code page, or says the text is not UTF-8 where it should be.
TEST(DxfCodePage, NoteNamesTheCodePage) {
    EXPECT_THAT(DecodeOne("AC1015", "ANSI_9999", "\xE9").note,
                HasSubstr("$DWGCODEPAGE \"ANSI_9999\" is no code page the reader decodes"));
    EXPECT_THAT(DecodeOne("AC1015", "ANSI_932", "\x93").note,
                HasSubstr("bytes not valid in the code page \"ANSI_932\" replaced with U+FFFD"));
    EXPECT_THAT(DecodeOne("AC1021", "", "\xFF").note, HasSubstr("not UTF-8"));
    EXPECT_THAT(DecodeOne("", "ANSI_932", "\x81 ").note,
                HasSubstr("bytes not valid in the code page \"ANSI_932\" replaced"));
#ifndef _WIN32
    // glibc's ANSI_1252 leaves 0x81 undefined (Windows maps it to U+0081).
    const Decoded undefined = DecodeOne("AC1015", "", "a\x81z");
    EXPECT_EQ(undefined.text, "a" + std::string(kFffd) + "z");
    EXPECT_THAT(undefined.note, HasSubstr("\"ANSI_1252\" (taken for want of $DWGCODEPAGE)"));
#endif
    EXPECT_THAT(DecodeOne("AC1015", "", "\\U+D800").note, HasSubstr("lone surrogates"));
}

TEST(DxfCodePage, CodePageNumbers) {
    const std::pair<const char*, int> cases[] = {
        {"ANSI_1252", 1252}, {" ansi_874 ", 874}, {"ANSI_932", 932}, {"ANSI_936", 936},
        {"ANSI_949", 949},   {"ANSI_950", 950},   {"DOS850", 850},   {"ISO8859-2", 28592},
        {"KSC5601", 949},    {"GB2312", 936},     {"UTF8", 65001},   {"ANSI_", 0},
        {"ANSI_12a", 0},     {"ANSI_1234567", 0}, {"ISO8859-99", 0}, {"", 0},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(dxf::CodePageNumber(name), number) << name;
    }
}

// Plain ASCII values need no decoding; anything beyond ASCII or with a backslash may.
TEST(DxfCodePage, OnlyValuesBeyondAsciiOrWithBackslashesAreDecoded) {
    EXPECT_FALSE(dxf::MayNeedDecoding("0.125"));
    EXPECT_FALSE(dxf::MayNeedDecoding("S-SLAB U+0041"));
    EXPECT_TRUE(dxf::MayNeedDecoding("trac\xE9"));
    EXPECT_TRUE(dxf::MayNeedDecoding("a\\U+0041"));
}

// ---- through the reader ------------------------------------------------------------------------

using testing::Read;

Read ReadDrawing(const std::string& text, std::vector<std::string> layers = {}) {
    return testing::ReadText(text, testing::Options(false, std::move(layers)));
}

std::string Header(const std::string& acadver, const std::string& codePage) {
    std::string header = "0\nSECTION\n2\nHEADER\n";
    if (!acadver.empty()) {
        header += "9\n$ACADVER\n1\n" + acadver + "\n";
    }
    if (!codePage.empty()) {
        header += "9\n$DWGCODEPAGE\n3\n" + codePage + "\n";
    }
    return header + "9\n$INSUNITS\n70\n4\n0\nENDSEC\n";
}

std::string Square(const std::string& handle, const std::string& layer) {
    return "0\nLWPOLYLINE\n5\n" + handle + "\n8\n" + layer +
           "\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n";
}

// A layer saved in ANSI_1252 is matched by its name in UTF-8, as the command line gives it; a
// block's name is decoded alike where it is defined and where it is inserted.
TEST(DxfCodePage, LayersAndBlocksAreReadInUtf8) {
    const std::string text = Header("AC1015", "ANSI_1252") +
                             "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nPI\xC8"
                             "CE\n" +
                             Square("B1", "0") + "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                             Square("1", "trac\xE9") + Square("2", "autre") +
                             "0\nINSERT\n5\n3\n8\nTRAC\xC9\n2\nPI\xC8"
                             "CE\n" +
                             "10\n100\n20\n0\n0\nENDSEC\n0\nEOF\n";
    const Read read = ReadDrawing(text);
    ASSERT_EQ(read.polygons.size(), 3u);
    EXPECT_EQ(read.polygons[0].name, "trac\xC3\xA9 #1");
    EXPECT_EQ(read.polygons[0].layer, "trac\xC3\xA9");
    EXPECT_EQ(read.polygons[2].name, "TRAC\xC3\x89 #3/B1");
    struct Case {
        const char* pattern;
        const char* name;  // the one polygon read
    };
    // Layer names compare regardless of ASCII case only: "TRACÉ" is not "tracé".
    const Case cases[] = {{"trac\xC3\xA9", "trac\xC3\xA9 #1"},
                          {"TRAC\xC3\xA9", "trac\xC3\xA9 #1"},
                          {"TRAC\xC3\x89", "TRAC\xC3\x89 #3/B1"}};
    for (const Case& c : cases) {
        const Read only = ReadDrawing(text, {c.pattern});
        ASSERT_EQ(only.polygons.size(), 1u) << c.pattern;
        EXPECT_EQ(only.polygons[0].name, c.name);
    }
    // "?" takes the decoded "é" (two bytes) as one character.
    EXPECT_EQ(ReadDrawing(text, {"trac?"}).polygons.size(), 2u);
    EXPECT_TRUE(read.notes.empty()) << ::testing::PrintToString(read.notes);
}

// Undecodable text is noted once per drawing, however many values hold it.
TEST(DxfCodePage, UndecodableTextIsNotedOnce) {
    const Read read =
        ReadDrawing(Header("AC1015", "ANSI_9999") + "0\nSECTION\n2\nENTITIES\n" +
                    Square("1", "a\xE9") + Square("2", "b\xE9") + "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(read.polygons.size(), 2u);
    EXPECT_EQ(read.polygons[0].layer, "a" + std::string(kFffd));
    EXPECT_EQ(read.polygons[1].layer, "b" + std::string(kFffd));
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_THAT(read.notes[0], HasSubstr("ANSI_9999"));
}

// A drawing without a header keeps UTF-8 and reads the rest as ANSI_1252.
TEST(DxfCodePage, DrawingWithoutHeader) {
    const Read read = ReadDrawing("0\nSECTION\n2\nENTITIES\n" + Square("1", "trac\xC3\xA9") +
                                  Square("2", "trac\xE9") + "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(read.polygons.size(), 2u);
    EXPECT_EQ(read.polygons[0].layer, "trac\xC3\xA9");
    EXPECT_EQ(read.polygons[1].layer, "trac\xC3\xA9");
}

// The reader looks at the bytes of each piece it reads once, and at values only in pieces that
// need it: a value that starts in such a piece and runs on into a plain one is decoded all the
// same. Comments move the layer's value across the borders of the pieces read after the first
// 64 bytes (those looked at to tell the format), its byte beyond ASCII at each side.
TEST(DxfCodePage, ValuesAcrossPiecesAreDecoded) {
    const std::string body = Header("AC1015", "ANSI_1252") + "0\nSECTION\n2\nENTITIES\n" +
                             Square("1", "trac\xE9xyz") + "0\nENDSEC\n0\nEOF\n";
    const std::size_t valueAt = body.find("trac\xE9");
    for (const std::size_t border : {64 + kPieceBytes, 64 + 2 * kPieceBytes}) {
        for (std::size_t at = border - 8; at <= border + 1; ++at) {
            SCOPED_TRACE(at);
            // Comments of `at - valueAt` bytes in all, a line each of at most 4000 bytes (and at
            // least 6, "999", a byte and two line feeds), put the value at `at`.
            std::string comments;
            std::size_t pad = at - valueAt;
            while (pad > 0) {
                const std::size_t line = pad > 8000 ? 4000 : pad > 4000 ? pad / 2 : pad;
                comments += "999\n" + std::string(line - 5, 'c') + "\n";
                pad -= line;
            }
            const std::string drawing = comments + body;
            ASSERT_EQ(drawing.find("trac\xE9"), at);
            const Read read = ReadDrawing(drawing);
            ASSERT_EQ(read.polygons.size(), 1u);
            EXPECT_EQ(read.polygons[0].layer, "trac\xC3\xA9xyz");
        }
    }
}

}  // namespace
}  // namespace tamo::tool
