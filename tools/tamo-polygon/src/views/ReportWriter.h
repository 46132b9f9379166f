#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "analysis/Analysis.h"

namespace tamo::tool {

// Writes the report polygon by polygon as the answers come in. The JSON report goes out as it is
// made; the table, which starts with its summary, is held until Finish (on disk beyond a few MiB).
//
// A polygon's part of the report is made in two steps, so that the costly one can run on the
// thread that analysed the polygon: Format turns the report into text and touches nothing but
// its argument (any thread, any number at once); AddFormatted, on the writer's own thread and in
// input order, takes that text in. Add does both.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual std::string Format(const PolygonReport& report) const = 0;
    // `text` is what Format gave for `report`.
    virtual void AddFormatted(const PolygonReport& report, const std::string& text) = 0;
    void Add(const PolygonReport& report) { AddFormatted(report, Format(report)); }
    // Input that was read but not used, such as a skipped GeoJSON geometry, or how it was read.
    virtual void AddNote(const Note& note) = 0;
    // Ends the report; nothing may be added afterwards.
    virtual void Finish() = 0;
};

// The aligned table for people: a summary, then the polygons worth a look (WorthALook in
// views/MessageText.h), or with `all` every polygon. Written whole by Finish.
std::unique_ptr<ReportWriter> MakeTextWriter(std::ostream& out, bool all = false);
// The summary for people, at most 80 columns wide: per input a row per polygon (name, layer,
// loops, net area in m2, edge length in m, problems) with its problems under it, then the totals
// of each input and layer, then the notes. Written as it comes.
std::unique_ptr<ReportWriter> MakeSummaryWriter(std::ostream& out);
// The JSON report: a head, each polygon's record (ReportRecord.h) as it comes, the notes, the
// summary (ReportSummary.h), the totals of each input and layer, and the schema's version. Its
// keys are listed in docs/report.md and kept stable.
std::unique_ptr<ReportWriter> MakeJsonWriter(std::ostream& out, const std::string& version);
// The JSON report as a sequence, one compact value a line (docs/report.md, "The report as a
// sequence"): per input a head, its polygons' records and its notes in input order, its totals.
// No line depends on another input, so the reports of runs over A and over B, concatenated, are
// byte for byte the report of one run over A then B. Written as it comes.
std::unique_ptr<ReportWriter> MakeJsonSeqWriter(std::ostream& out, const std::string& version);

}  // namespace tamo::tool
