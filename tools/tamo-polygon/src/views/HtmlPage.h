#pragma once

#include <ostream>
#include <string>

#include "analysis/Analysis.h"
#include "analysis/Quantities.h"
#include "model/Note.h"
#include "model/PlanPolygon.h"
#include "views/ReportNotes.h"
#include "views/ReportSummary.h"

namespace tamo::tool {

// One self-contained HTML page of everything read: the plan drawn as SVG by the page's own
// script, with pan and zoom, every answer of a loop on hover or click, a search by name, the
// problems of each loop (the library's warnings and the faults of the shapes, as the table counts
// them) and the totals of each input and layer.
// The page loads nothing: its style, script and data are inline, and its Content-Security-Policy
// forbids every request, so it works from file:// and offline; it allows the page's own style
// and script elements by their hashes (made at build time, EmbedPage.cmake) and no other.
//
// The page is written as the polygons arrive and keeps nothing of them but the report's summary
// and totals (a counter per code, a total per input and layer) and its notes: the head, style and
// markup first, then one data record per polygon, then the rest of the report and the script.
// The records are <script type="application/json" id="tamo-polygons">; each is
// {"report": <the polygon's record of the JSON report, compact>, "geometry": [<per loop>]}, a
// loop's geometry {"xy": [x0, y0, x1, y1, ...]} in millimetres, rounded to 0.001 mm (the
// model's smallest size), with "bulge": [vertex, bulge, ...] for the vertices whose edge is an
// arc. The rest is <script type="application/json" id="tamo-report">, one object of the JSON
// report's "notes", "summary" and "totals" (the same values, by the same code) and "worthALook",
// the message codes whose warnings and notes are problems (model/MessageCodes). The page's
// script hands both to its render(data) (docs/page.md), which another page may call on data of
// its own. The data sit in <script type="application/json"> elements, every '<', '>' and '&' in
// them written as a \u escape, so that no name can end the element (see ScriptSafeJson); the
// script only ever sets names as text, never as markup.
class HtmlPage {
public:
    // Writes the head and the markup to `out`, which must outlive the page.
    explicit HtmlPage(std::ostream& out);

    void Add(const PlanPolygon& polygon, const PolygonReport& report);
    // A note of the run, shown under the problems (marked where its code is worth a look). The
    // first ReportNotes::kKept are kept, the rest counted by code, as in the JSON report.
    void AddNote(const Note& note);
    // Writes the rest of the report, the script and the end of the page; nothing may be added
    // afterwards.
    void Finish();

private:
    std::ostream& m_out;
    ReportNotes m_notes;
    ReportSummary m_summary;
    TotalsByInput m_totals;
    bool m_first = true;
};

// `json` text made safe inside an HTML <script> element: '<', '>' and '&' as \u003c, \u003e and
// \u0026, and the code points an HTML parser reports as errors (DEL, the C1 controls, the
// noncharacters such as U+FFFE and U+FFFF) as \u escapes too: the same JSON value, since they
// can only occur inside strings, and the script gets the text itself.
std::string ScriptSafeJson(const std::string& json);

}  // namespace tamo::tool
