#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "BrelMathInterface/Vector2d.h"
#include "analysis/Analysis.h"
#include "model/MessageCodes.h"
#include "model/Note.h"

// The messages as people read them: one plain sentence each, with its code to look it up by.
namespace tamo::tool {

// The code of a library warning (LibraryWarningCode of its function and message).
MessageCode CodeOf(const WarningRecord& warning);

// The warning in plain words, with the polygon's name and the loop asked about:
// "\"shim strip\", loop 1: the library does not close this open loop: ... [narrow-closing]".
// A warning the code table does not know keeps the library's own message.
std::string WarningSentence(const PolygonReport& report, const WarningRecord& warning);

// The note's line with its code: "plan.geojson: feature 2: LineString skipped (...)
// [skipped-geometry]".
std::string NoteSentence(const Note& note);

// Whether the polygon has a problem worth a look: a warning of a code that is worth one, a
// closing the library refused, a loop that regularising removed, or a fault of its shape
// (analysis/Validity.h). Regularising that only
// merges or drops curves within the length tolerance changes nothing visible, so a loop whose
// curve count it changed is not one.
bool WorthALook(const PolygonReport& report);

// One problem of a polygon as every view counts it: a fault of its shape (analysis/Validity.h)
// or a warning of the library; `loop` is -1 for a warning about the whole polygon, `point` the
// fault's place where it has one.
struct PolygonProblem {
    int loop = -1;
    std::string code;
    std::optional<brel::Vector2d> point;
};

// The polygon's problems: its faults of shape, then the library's warnings, each in the order
// the report has them. The summary table counts them per polygon, the CSV lists them per loop,
// the picture frames them per loop; the JSON summary's problems are those of these codes and
// the notes worth a look.
std::vector<PolygonProblem> ProblemsOf(const PolygonReport& report);
inline std::size_t ProblemCount(const PolygonReport& report) {
    return report.problems.size() + report.warnings.size();
}

}  // namespace tamo::tool
