/*
 * Joins a problem's text with its point, where it has one, and leads table lines with the code.
 */
#include "views/ProblemText.h"

#include "views/NumberFormat.h"

namespace tamo::tool {

std::string ProblemText(const Problem& problem) {
    return problem.point ? problem.text + " at " + FormatPoint(*problem.point) : problem.text;
}

std::string ProblemLine(const Problem& problem) {
    return problem.code + ": " + ProblemText(problem);
}

}  // namespace tamo::tool
