#pragma once

#include <cstddef>
#include <string>

// How wide text shows in a terminal's fixed columns.
namespace tamo::tool {

// The columns printable UTF-8 text (PrintableText's) takes: two for the East Asian wide and
// full-width characters (the CJK blocks, Hangul, full-width forms), none for combining marks,
// one for the rest. A coarse reading of the terminals' tables, enough to line a table up.
std::size_t DisplayWidth(const std::string& text);

// `text` cut to at most `columns` columns, its last shown column a "~" where anything was cut.
std::string FitToColumns(const std::string& text, std::size_t columns);

// `text` as lines of at most `columns` columns, broken at spaces, each line after `indent` (and
// the lines after the first two spaces more), each ending in a line feed. A word longer than a
// line stands on a line of its own.
std::string WrappedLines(const std::string& text, std::size_t indent, std::size_t columns);

}  // namespace tamo::tool
