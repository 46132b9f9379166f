#pragma once

#include <string>

#include "analysis/Problem.h"

namespace tamo::tool {

// The problem's sentence with its place, as every view writes it: "loop 1 crosses itself at
// (500, 500)".
std::string ProblemText(const Problem& problem);

// The problem as a line of the tables, its code first: "self-intersection: loop 1 crosses itself
// at (500, 500)".
std::string ProblemLine(const Problem& problem);

}  // namespace tamo::tool
