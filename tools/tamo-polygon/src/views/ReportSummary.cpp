/*
 * Gathers a report's counts one polygon or note at a time and writes them as one JSON object. Both
 * Add overloads raise byCode, so a code's warnings and notes share a counter, and AppendJson only
 * reads, so it belongs after the last Add.
 */
#include "views/ReportSummary.h"

#include "views/MessageText.h"
#include "views/ReportRecord.h"

namespace tamo::tool {

void ReportSummary::Add(const PolygonReport& report) {
    ++polygons;
    loops += static_cast<std::size_t>(report.loopCount);
    curves += static_cast<std::size_t>(report.curveCount);
    warnings += report.warnings.size();
    refusedClosings += static_cast<std::size_t>(RefusedClosings(report));
    loopsChangedByRegularising += static_cast<std::size_t>(LoopsChangedByRegularising(report));
    loopsRemovedByRegularising += report.removedByRegularising.size();
    // A polygon counts once here, however many warnings or faults it has.
    polygonsWorthALook += WorthALook(report) ? 1 : 0;
    for (const WarningRecord& warning : report.warnings) {
        ++byCode[static_cast<std::size_t>(CodeOf(warning))];
    }
    for (const Problem& problem : report.problems) {
        ++shapeProblems[problem.code];
    }
    totals.Add(report);
}

void ReportSummary::Add(const Note& note) {
    ++notes;
    // The code is the index, so its value has to stay below MessageKinds().size(), the length
    // byCode is made with.
    ++byCode[static_cast<std::size_t>(note.code)];
}

void ReportSummary::AppendJson(JsonText& text) const {
    text.OpenObject();
    text.Member("polygons", polygons);
    text.Member("loops", loops);
    text.Member("curves", curves);
    text.Member("warnings", warnings);
    text.Member("notes", notes);
    text.Member("refusedClosings", refusedClosings);
    text.Member("loopsChangedByRegularising", loopsChangedByRegularising);
    text.Member("loopsRemovedByRegularising", loopsRemovedByRegularising);
    text.Member("polygonsWorthALook", polygonsWorthALook);
    text.Key("problems");
    text.OpenObject();
    for (const MessageKind& kind : MessageKinds()) {
        const std::size_t count = byCode[static_cast<std::size_t>(kind.code)];
        if (kind.worthALook && count > 0) {
            text.Member(kind.name, count);
        }
    }
    // These share the "problems" object with the message codes above; std::map iterates by key, so
    // they come sorted by code and not in the order they were met.
    for (const auto& [code, count] : shapeProblems) {
        text.Member(code.c_str(), count);
    }
    text.Close();
    // Added after "problems": the quantities, as each input's totals give them.
    text.Member("netArea", totals.netArea);
    text.Member("withoutArea", totals.withoutArea);
    text.Member("edgeLength", totals.edgeLength);
    text.Key("extent");
    text.Value(totals.extent, AppendBox);
    text.Close();
}

}  // namespace tamo::tool
