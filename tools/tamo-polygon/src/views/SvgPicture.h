#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "model/PlanPolygon.h"
#include "views/SvgMarks.h"
#include "views/SvgPolygon.h"

namespace tamo::tool {

// One picture of everything read, scaled to fit. The scale depends on all polygons, so the
// picture keeps what it draws until it is rendered: each vertex's coordinates (16 bytes, and 8
// more for the bulges of a loop that has an arc) and each loop's answers, without names of
// functions or warnings. It is the one thing the tool keeps of the whole input, and only when a
// picture is asked for. Where things go is SvgLayout's, how each mark looks SvgMarks'.
//
// The model is y-up and SVG y-down: a model point (x, y) is drawn at
//   (margin + (x - minX) * scale, margin + (maxY - y) * scale),
// with the four numbers on the root element as data-margin, data-min-x, data-max-y and
// data-scale. Each mark has an id ("p<polygon>-l<loop>-centroid" and the like, polygons counted
// in the picture's order), a class and, where it stands for an answer, that answer in
// data-attributes in model units, so that a reader can check the picture against the report.
//
// Names and file names in the picture go through XmlText, so the picture is well-formed XML
// whatever they hold; its numbers are always finite.
class SvgPicture {
public:
    // `marks`: what to draw; none for AllMarks up to kAllMarksUpToLoops loops, else LightMarks.
    explicit SvgPicture(std::optional<MarkSet> marks = std::nullopt);

    void Add(const PlanPolygon& polygon, const PolygonReport& report);
    void Render(std::ostream& svg) const;
    std::string Render() const;

private:
    static std::vector<bool> Holes(const SvgPolygon& item);
    // Each polygon's label: its bounds, its width, and the top of its own problem frames,
    // which it goes above.
    std::vector<LabelRequest> LabelRequests(
        const std::vector<Bounds>& polygonBounds,
        const std::vector<std::vector<ProblemFrame>>& problems) const;
    // What no label may meet: every problem frame's sides and words.
    static std::vector<PxBox> Obstacles(const std::vector<std::vector<ProblemFrame>>& problems);

    std::optional<MarkSet> m_marks;
    std::vector<SvgPolygon> m_items;
    std::size_t m_loops = 0;
};

}  // namespace tamo::tool
