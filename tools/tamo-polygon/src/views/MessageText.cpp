/*
 * Turns warnings and notes into sentences ending in their code, and gathers a polygon's faults and
 * warnings into one list. CodeOf is the one place here where a warning gets its code, so
 * sentences, problem lists and WorthALook agree on it.
 */
#include "views/MessageText.h"

#include "text/Text.h"

namespace tamo::tool {

MessageCode CodeOf(const WarningRecord& warning) {
    return LibraryWarningCode(warning.function, warning.message);
}

std::string WarningSentence(const PolygonReport& report, const WarningRecord& warning) {
    const MessageCode code = CodeOf(warning);
    std::string sentence = QuotedName(report.name);
    if (warning.loop >= 0) {
        sentence += ", loop " + std::to_string(warning.loop);
    }
    sentence += ": ";
    sentence += KindOf(code).meaning;
    if (code == MessageCode::kLibraryWarning) {
        sentence += ": " + PrintableText(warning.message);
    }
    return sentence + " [" + CodeName(code) + "]";
}

std::string NoteSentence(const Note& note) {
    return PrintableText(note.Line()) + " [" + CodeName(note.code) + "]";
}

std::vector<PolygonProblem> ProblemsOf(const PolygonReport& report) {
    std::vector<PolygonProblem> problems;
    // ProblemCount is the sum of the two loops below, so the vector is allocated once.
    problems.reserve(ProblemCount(report));
    for (const Problem& problem : report.problems) {
        problems.push_back({problem.loop, problem.code, problem.point});
    }
    for (const WarningRecord& warning : report.warnings) {
        problems.push_back({warning.loop, CodeName(CodeOf(warning)), std::nullopt});
    }
    return problems;
}

bool WorthALook(const PolygonReport& report) {
    // One warning of a kind marked worth a look settles it; otherwise refused closings, removed
    // loops or faults of shape decide.
    for (const WarningRecord& warning : report.warnings) {
        if (KindOf(CodeOf(warning)).worthALook) {
            return true;
        }
    }
    return RefusedClosings(report) > 0 || !report.removedByRegularising.empty() ||
           !report.problems.empty();
}

}  // namespace tamo::tool
