#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Analysis.h"

namespace tamo::tool {

// Where the picture puts things: the plan fitted to the drawing, the margins, the room for
// labels and the legend, and which labels fit. Sizes are in px of the picture, coordinates of
// the model in mm.

inline constexpr double kMargin = 48.0;  // px around the drawing, room for labels and marks

// Picture coordinates are finite wherever the model's are; a non-finite one (an answer the
// platform got wrong) is drawn at 0 rather than written as "inf" or "nan", which no SVG reader
// takes.
std::string Px(double value);

// A model value in a data-attribute: the shortest text that reads back as the same double, as
// the JSON report writes it (JsonNumber).
std::string Exact(double value);

bool IsFinite(const Vector2d& p);

// The loop's box where both its corners are finite: only such answers are marked.
std::optional<Box2d> FiniteBox(const LoopReport& loop);

// Model-to-picture mapping: y-up model, y-down picture (see SvgPicture).
struct View {
    double minX = 0.0;
    double maxY = 0.0;
    double scale = 1.0;

    double X(double x) const { return kMargin + (x - minX) * scale; }
    double Y(double y) const { return kMargin + (maxY - y) * scale; }
    std::string Point(const Vector2d& p) const { return Px(X(p.GetX())) + "," + Px(Y(p.GetY())); }
};

// The extent of finite model points; empty until one is added.
struct Bounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    // A point with a non-finite coordinate is left out.
    void Add(const Vector2d& p);
    // What the picture must show of a loop: its box's corners and its closing segment's ends.
    void AddAnswers(const LoopReport& loop);
    bool Empty() const { return !(minX <= maxX && minY <= maxY); }
};

// The extent of a polygon's finite loop boxes: where its label and its own warning go.
Bounds FiniteBoxBounds(const PolygonReport& report);

// The whole picture: the plan scaled to fit the drawing's largest size, the room for labels
// right of it, the margins around, and below it the legend of `legendEntries` entries.
struct Frame {
    View view;
    double width = 0.0;
    double height = 0.0;
    double legendTop = 0.0;
};
Frame FitFrame(const Bounds& plan, std::size_t legendEntries);

// The root element, carrying the mapping's four numbers, the style and the white background.
void WriteStart(std::ostream& svg, const Frame& frame);

// A rectangle of the picture in px, y down: a label's room, or what a label must keep clear of.
struct PxBox {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    bool Overlaps(const PxBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Where a polygon's name is written: its baseline starts 6 px above the top-left corner of its
// box, or higher where the polygon's own problem frames reach higher: the label's room then ends
// 2 px above `clearAbove` (px), so that no frame of its own strikes the name through.
struct LabelPlace {
    double x = 0.0;
    double y = 0.0;
};
LabelPlace LabelAt(const View& view, const Bounds& polygon,
                   double clearAbove = std::numeric_limits<double>::infinity());

// The room a label takes: 13 px above its baseline and 3 below, 3 px either side.
PxBox LabelRoom(const LabelPlace& place, double width);

// The width in px of `text` at `fontSize` px, estimated from its code points (the sans-serif
// font's average advance, 7.5 px at 13 px), enough to keep labels apart.
double TextWidth(const std::string& text, double fontSize);
// A label's width: its name at the labels' 13 px.
double LabelWidth(const std::string& name);

// What each polygon's label is placed by: its bounds, its label's width and where its own
// frames start (see LabelAt).
struct LabelRequest {
    Bounds bounds;
    double width = 0.0;
    double clearAbove = std::numeric_limits<double>::infinity();
};

// Where each polygon gets its name, so that no name covers another or meets one of the
// `obstacles` (the problem frames' sides and words): the largest polygons first, each where it
// meets nothing kept before it. A polygon with empty bounds gets none.
std::vector<std::optional<LabelPlace>> PlaceLabels(const View& view,
                                                   const std::vector<LabelRequest>& requests,
                                                   const std::vector<PxBox>& obstacles);

void WriteLabel(std::ostream& svg, const LabelPlace& place, const std::string& name);

// One legend entry: its words and a sample of its mark, drawn in a 30 x 12 px cell whose
// top-left is at (0, 0).
struct LegendEntry {
    std::string label;
    std::string sample;
};

// The legend below the drawing, four entries a row, and the scale in words.
void WriteLegend(std::ostream& svg, const Frame& frame, const std::vector<LegendEntry>& entries);

}  // namespace tamo::tool
