#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/Quantities.h"
#include "model/Note.h"
#include "views/JsonText.h"

namespace tamo::tool {

// The counts of a whole report, gathered polygon by polygon and note by note: the table's first
// line and the JSON report's "summary" object both give them, so that they cannot disagree. The
// memory is one counter per message code, whatever the input.
struct ReportSummary {
    std::size_t polygons = 0;
    std::size_t loops = 0;
    std::size_t curves = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;  // every note, those the report leaves out included
    std::size_t refusedClosings = 0;
    std::size_t loopsChangedByRegularising = 0;
    std::size_t loopsRemovedByRegularising = 0;
    std::size_t polygonsWorthALook = 0;  // WorthALook
    // Warnings and notes by code, indexed by MessageCode.
    std::vector<std::size_t> byCode = std::vector<std::size_t>(MessageKinds().size(), 0);
    // The faults of the polygons' shapes (analysis/Validity.h) by their code, every one of
    // which is worth a look.
    std::map<std::string, std::size_t> shapeProblems;
    // The quantities of every polygon together: the sums of the inputs' totals.
    QuantityTotals totals;

    void Add(const PolygonReport& report);
    void Add(const Note& note);

    // The "summary" object: the counts, then "problems", the warnings and notes of each code
    // that is worth a look (only codes that occur, in the code table's order), then the faults
    // of shape by code; after "problems", the totals of area, edge length and extent.
    void AppendJson(JsonText& text) const;
};

}  // namespace tamo::tool
