#pragma once

#include <string>
#include <vector>

#include "Analysis.h"
#include "Plan.h"

namespace tamo::tool {

// One picture of everything read, scaled to fit. The scale depends on all polygons, so the
// picture keeps each polygon's vertices and answers until it is rendered: the only copy of the
// input the tool holds beyond the file being read, and only when a picture is asked for.
//
// The model is y-up and SVG y-down: a model point (x, y) is drawn at
//   (margin + (x - minX) * scale, margin + (maxY - y) * scale),
// with the four numbers on the root element as data-margin, data-min-x, data-max-y and
// data-scale. Each mark has an id ("p<polygon>-l<loop>-centroid" and the like, polygons counted
// in the picture's order), a class and, where it stands for an answer, that answer in
// data-attributes in model units, so that a reader can check the picture against the report.
// `text` as XML 1.0 character data or a double-quoted attribute value, UTF-8: markup characters
// as entities, tab, line feed and carriage return as character references, and U+FFFD for
// invalid UTF-8 (byte by byte) and for every code point XML 1.0 does not allow (the other C0
// controls, U+FFFE, U+FFFF; a surrogate is invalid UTF-8 already). A parser reads back the
// text itself wherever it was valid UTF-8 of XML characters.
std::string XmlText(const std::string& text);

// Names and file names in the picture go through XmlText, so the picture is well-formed XML
// whatever they hold; its numbers are always finite.
class SvgPicture {
public:
    void Add(const PlanPolygon& polygon, const PolygonReport& report);
    std::string Render() const;

private:
    struct Item {
        PlanPolygon polygon;
        PolygonReport report;
    };
    std::vector<Item> m_items;
};

}  // namespace tamo::tool
