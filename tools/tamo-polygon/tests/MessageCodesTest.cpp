// The table of message codes: complete for the library's warnings, stable in its form, the same
// as the one docs/report.md lists, and the code each warning of a real analysis gets.

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DxfText.h"
#include "analysis/Analysis.h"
#include "model/MessageCodes.h"
#include "readers/DxfReader.h"
#include "views/MessageText.h"

namespace tamo::tool {
namespace {

using ::testing::Contains;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good() || in.eof()) << path;
    return text.str();
}

TEST(MessageCodesTest, EveryCodeHasOneRowInOrderWithAStableName) {
    const std::vector<MessageKind>& kinds = MessageKinds();
    std::set<std::string> names;
    const std::regex form("[a-z]+(-[a-z]+)*");
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const MessageKind& kind = kinds[i];
        EXPECT_EQ(static_cast<std::size_t>(kind.code), i) << kind.name;
        EXPECT_EQ(&KindOf(kind.code), &kind) << kind.name;
        EXPECT_TRUE(std::regex_match(kind.name, form)) << kind.name;
        EXPECT_TRUE(names.insert(kind.name).second) << "twice: " << kind.name;
        EXPECT_FALSE(std::string(kind.meaning).empty()) << kind.name;
    }
    EXPECT_EQ(kinds.back().code, MessageCode::kDanglingEdges);
}

// Every warning the library can send, read off its source (the function and the message of
// each ReportWarning call), has a code of its own in the table, not the catch-all.
TEST(MessageCodesTest, EveryWarningOfTheLibraryHasACode) {
    const std::string source = ReadText(TAMO_LIBRARY_SOURCE);
    const std::regex call(R"re(ReportWarning\(__FILE__,\s*__LINE__,\s*"([^"]+)",\s*L"([^"]+)")re");
    int calls = 0;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), call);
         it != std::sregex_iterator(); ++it) {
        ++calls;
        const std::string function = (*it)[1];
        const std::string message = (*it)[2];
        EXPECT_NE(LibraryWarningCode(function, message), MessageCode::kLibraryWarning)
            << function << ": " << message;
    }
    // The count keeps the pattern honest: a changed call form would otherwise match nothing.
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(LibraryWarningCode("tamo::TamoPolygonUtil::MakeCurveClosed", "something new"),
              MessageCode::kLibraryWarning);
}

// The rows between the markers in docs/report.md: code, from, worth a look, meaning (backticks
// dropped), in the table's order.
TEST(MessageCodesTest, TheDocumentListsTheTable) {
    const std::string document = ReadText(TAMO_REPORT_KEYS_DOC);
    const std::size_t begin = document.find("<!-- message-codes:begin -->");
    const std::size_t end = document.find("<!-- message-codes:end -->");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> listed;
    std::istringstream lines(document.substr(begin, end - begin));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) == 0) {
            listed.push_back(std::regex_replace(line, std::regex("`"), ""));
        }
    }
    std::vector<std::string> expected;
    for (const MessageKind& kind : MessageKinds()) {
        expected.push_back(std::string("| ") + kind.name + " | " +
                           (kind.source == MessageSource::kLibrary ? "library" : "tool") + " | " +
                           (kind.worthALook ? "yes" : "no") + " | " + kind.meaning + " |");
    }
    EXPECT_EQ(listed, expected);
}

PlanLoop Loop(bool closed, const std::vector<std::vector<double>>& points) {
    PlanLoop loop;
    loop.closed = closed;
    for (const std::vector<double>& p : points) {
        loop.vertices.push_back({p[0], p[1], 0.0});
    }
    return loop;
}

// What the library says about real shapes reaches the report with its code, and the sentence
// names the polygon and the loop.
TEST(MessageCodesTest, AnalysedWarningsCarryTheirCodes) {
    struct Case {
        PlanPolygon polygon;
        MessageCode code;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {{"shim", {Loop(false, {{0, 0}, {300, 0}, {300, 0.5}})}},
         MessageCode::kNarrowClosing,
         "\"shim\", loop 0: the library does not close this open loop: closed, it would be no "
         "wider than 1 mm one way [narrow-closing]"},
        {{"speck",
          {Loop(true, {{0, 0}, {10, 0}, {10, 10}}),
           Loop(true, {{0, 0}, {0.0005, 0}, {0.0005, 0.0005}})}},
         MessageCode::kNoLongEdge,
         "\"speck\", loop 1: no edge of the loop is longer than the smallest model size (0.001 "
         "mm), so it has no long-edge direction [no-long-edge]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polygon.name);
        const PolygonReport report = Analyse(c.polygon, "plan.json", 0);
        std::vector<std::string> sentences;
        std::vector<MessageCode> codes;
        for (const WarningRecord& warning : report.warnings) {
            codes.push_back(CodeOf(warning));
            sentences.push_back(WarningSentence(report, warning));
        }
        EXPECT_THAT(codes, Contains(c.code));
        EXPECT_THAT(sentences, Contains(c.sentence));
        EXPECT_TRUE(WorthALook(report));
    }
}

// A drawing's notes carry their code, and their place apart from their words; joined, they are
// the line the table shows.
TEST(MessageCodesTest, DrawingNotesCarryCodeAndPlace) {
    const std::string text = testing::Drawing("0\nIMAGE\n5\nM1\n0\nTEXT\n5\nT1\n0\nTEXT\n5\nT2\n");
    std::vector<Note> notes;
    std::istringstream in(text);
    ForEachDxfPolygon(
        in, "t.dxf", testing::Options(), [](PlanPolygon&&) {},
        [&](const Note& note) { notes.push_back(note); });
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, MessageCode::kSkippedEntity);
    EXPECT_EQ(notes[0].source, "t.dxf");
    EXPECT_EQ(notes[0].place.rfind("line ", 0), 0u) << notes[0].place;
    EXPECT_EQ(notes[0].place.substr(notes[0].place.find(':')), ": IMAGE #M1");
    EXPECT_EQ(notes[0].text, "an image (a raster picture, not an outline), skipped");
    EXPECT_EQ(notes[0].Line(), "t.dxf: " + notes[0].place + ": " + notes[0].text);
    EXPECT_EQ(notes[1].code, MessageCode::kNotRead);
    EXPECT_EQ(notes[1].place, "");
    EXPECT_EQ(notes[1].Line(),
              "t.dxf: not read: TEXT 2 (annotation and other entities that draw "
              "no outline)");
}

}  // namespace
}  // namespace tamo::tool
