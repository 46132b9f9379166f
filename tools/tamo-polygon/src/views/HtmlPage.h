#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "model/PlanPolygon.h"

namespace tamo::tool {

// One self-contained HTML page of everything read: the plan drawn as SVG by the page's own
// script, with pan and zoom, every answer of a loop on hover or click, a search by name and the
// list of problems (the library's warnings, refused closings, loops that regularising removed).
// The page loads nothing: its style, script and data are inline, and its Content-Security-Policy
// forbids every request, so it works from file:// and offline; it allows the page's own style
// and script elements by their hashes (made at build time, EmbedPage.cmake) and no other.
//
// The page is written as the polygons arrive and keeps nothing of them: the head, style and
// markup first, then one data record per polygon, then the notes and the script. Each record is
// {"report": <the polygon's record of the JSON report, compact>, "geometry": [<per loop>]}, a
// loop's geometry {"xy": [x0, y0, x1, y1, ...]} in millimetres, rounded to 0.001 mm (the
// model's smallest size), with "bulge": [vertex, bulge, ...] for the vertices whose edge is an
// arc. The data sit in <script type="application/json"> elements, every '<', '>' and '&' in them
// written as a \u escape, so that no name can end the element (see ScriptSafeJson); the script only
// ever sets names as text, never as markup.
class HtmlPage {
public:
    // Writes the head and the markup to `out`, which must outlive the page.
    explicit HtmlPage(std::ostream& out);

    void Add(const PlanPolygon& polygon, const PolygonReport& report);
    // Input that was read but not used, shown under the problems (not counted as one).
    void AddNote(const std::string& note);
    // Writes the notes, the script and the end of the page; nothing may be added afterwards.
    void Finish();

private:
    std::ostream& m_out;
    std::vector<std::string> m_notes;
    bool m_first = true;
};

// `json` text made safe inside an HTML <script> element: '<', '>' and '&' as \u003c, \u003e and
// \u0026, and the code points an HTML parser reports as errors (DEL, the C1 controls, the
// noncharacters such as U+FFFE and U+FFFF) as \u escapes too: the same JSON value, since they
// can only occur inside strings, and the script gets the text itself.
std::string ScriptSafeJson(const std::string& json);

}  // namespace tamo::tool
