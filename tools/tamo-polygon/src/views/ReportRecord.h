#pragma once

#include <string>

#include "analysis/Analysis.h"
#include "analysis/Quantities.h"
#include "model/Note.h"
#include "views/JsonText.h"

namespace tamo::tool {

// The record of one polygon in the JSON report: the one place that says which keys it has, in
// which order, and what each holds. The --json report writes it indented, the page compact;
// both are the same value. Keys are only ever added, at the end of their object; the table of
// them in docs/report.md is checked against this record by ReportKeysTest.
void AppendRecord(JsonText& text, const PolygonReport& report);

// The version of the JSON report's schema (docs/report.md, docs/report.schema.json): 2 made the
// notes objects and added the summary; it grows whenever a key changes its meaning or type.
inline constexpr int kReportSchemaVersion = 2;

// The totals of each input and of its layers (analysis/Quantities.h), as an array: the report's
// `totals`, listed with the records' keys.
void AppendInputTotals(JsonText& text, const std::vector<InputTotals>& inputs);

// A note as an object of the report's `notes`: its code, the input and the place (null where it
// names none), its words.
void AppendNote(JsonText& text, const Note& note);

// The record as text on its own, starting on a line indented by `indent` (indented layout).
std::string RecordText(const PolygonReport& report, JsonLayout layout,
                       const std::string& indent = std::string());

}  // namespace tamo::tool
