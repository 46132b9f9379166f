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

}  // namespace
}  // namespace tamo::tool
