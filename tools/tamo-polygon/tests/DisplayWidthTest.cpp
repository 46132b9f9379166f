// Columns of text in a terminal: what the summary's cells are cut and padded by.

#include "text/DisplayWidth.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamo::tool {
namespace {

struct WidthCase {
    std::string text;
    std::size_t width;
    std::size_t columns;  // to fit
    std::string fitted;
};

TEST(DisplayWidthTest, CountsAndCutsByColumns) {
    const std::vector<WidthCase> cases = {
        {"slab S1", 7, 19, "slab S1"},
        {"pad footings part 10", 20, 19, "pad footings part ~"},
        // Two columns each: cut before a character that would cross the edge.
        {"\xe6\xa5\xbc\xe6\x9d\xbf\xe4\xb8\x80", 6, 4, "\xe6\xa5\xbc~"},
        {"\xe6\xa5\xbc\xe6\x9d\xbf\xe4\xb8\x80", 6, 6, "\xe6\xa5\xbc\xe6\x9d\xbf\xe4\xb8\x80"},
        // A combining acute accent takes no column of its own.
        {"Cafe\xcc\x81", 4, 4, "Cafe\xcc\x81"},
        {"abc", 3, 0, ""},
    };
    for (const WidthCase& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(DisplayWidth(test.text), test.width);
        const std::string fitted = FitToColumns(test.text, test.columns);
        EXPECT_EQ(fitted, test.fitted);
        EXPECT_LE(DisplayWidth(fitted), test.columns);
    }
}

// Lines broken at spaces within the columns, wide characters counted as two, the lines after
// the first indented two more; a word longer than a line on a line of its own.
TEST(DisplayWidthTest, WrapsAtSpacesWithinTheColumns) {
    struct Case {
        std::string text;
        std::size_t indent, columns;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"one two three", 2, 80, "  one two three\n"},
        {"one two three", 2, 9, "  one two\n    three\n"},
        {"\xe6\xa5\xbc\xe6\x9d\xbf \xe6\xa5\xbc\xe6\x9d\xbf", 0, 8,
         "\xe6\xa5\xbc\xe6\x9d\xbf\n  \xe6\xa5\xbc\xe6\x9d\xbf\n"},
        {"a verylongwordindeed b", 1, 8, " a\n   verylongwordindeed\n   b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrappedLines(c.text, c.indent, c.columns), c.lines);
    }
}

}  // namespace
}  // namespace tamo::tool
