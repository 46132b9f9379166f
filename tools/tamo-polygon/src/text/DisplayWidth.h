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

}  // namespace tamo::tool
