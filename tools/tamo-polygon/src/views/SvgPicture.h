#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "model/PlanPolygon.h"

namespace tamo::tool {

// One picture of everything read, scaled to fit. The scale depends on all polygons, so the
// picture keeps what it draws until it is rendered: each vertex's coordinates (16 bytes, and 8
// more for the bulges of a loop that has an arc) and each loop's answers, without names of
// functions or warnings. It is the one thing the tool keeps of the whole input, and only when a
// picture is asked for.
//
// The model is y-up and SVG y-down: a model point (x, y) is drawn at
//   (margin + (x - minX) * scale, margin + (maxY - y) * scale),
// with the four numbers on the root element as data-margin, data-min-x, data-max-y and
// data-scale. Each mark has an id ("p<polygon>-l<loop>-centroid" and the like, polygons counted
// in the picture's order), a class and, where it stands for an answer, that answer in
// data-attributes in model units, so that a reader can check the picture against the report.

// What the picture marks besides the loops and their areas. Problems (refused closings, the
// library's warnings, loops that regularising removed) are drawn always, on top.
struct MarkSet {
    bool box = false;
    bool centroid = false;
    bool longEdge = false;  // the long-edge direction, from the centroid
    bool closing = false;   // the segment that closing an open loop appended
    bool labels = false;    // polygon names, where they cover no other name
    bool arrows = false;    // the direction of travel on each edge long enough to carry it
};

MarkSet AllMarks();
// The marks for a picture of more than kAllMarksUpToLoops loops: closings and labels.
MarkSet LightMarks();
inline constexpr std::size_t kAllMarksUpToLoops = 300;

// "box,centroid,long-edge,closing,labels,arrows" in any order and number, or "all"; throws
// std::invalid_argument naming an unknown mark.
MarkSet ParseMarks(const std::string& list);

// Names and file names in the picture go through XmlText, so the picture is well-formed XML
// whatever they hold; its numbers are always finite.
class SvgPicture {
public:
    // `marks`: what to draw; none for AllMarks up to kAllMarksUpToLoops loops, else LightMarks.
    explicit SvgPicture(std::optional<MarkSet> marks = std::nullopt);

    void Add(const PlanPolygon& polygon, const PolygonReport& report);
    void Render(std::ostream& svg) const;
    std::string Render() const;

    // A loop as the picture keeps it: x and y of each vertex in turn, and the bulges only where
    // one is not 0.
    struct Outline {
        bool closed = true;
        std::vector<double> xy;
        std::vector<double> bulges;

        std::size_t Size() const { return xy.size() / 2; }
        PlanVertex Vertex(std::size_t i) const {
            return {xy[2 * i], xy[2 * i + 1], bulges.empty() ? 0.0 : bulges[i]};
        }
        int EdgeCount() const {
            const int n = static_cast<int>(Size());
            return closed ? n : n - 1;
        }
    };

private:
    struct Item {
        std::vector<Outline> outlines;
        PolygonReport report;     // without its warnings
        std::vector<int> warned;  // the loops with warnings, -1 for the polygon
        std::vector<bool> holes;  // per loop: inside a loop of the polygon running the other way
    };
    static std::vector<bool> Holes(const Item& item);

    std::optional<MarkSet> m_marks;
    std::vector<Item> m_items;
    std::size_t m_loops = 0;
};

}  // namespace tamo::tool
