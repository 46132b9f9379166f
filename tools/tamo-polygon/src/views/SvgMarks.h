#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "views/SvgLayout.h"
#include "views/SvgPolygon.h"

namespace tamo::tool {

// What the picture marks besides the loops and their areas. Problems (the faults of a shape and
// the library's warnings, as the summary counts them) and loops that regularising removed are
// drawn always, on top.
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

// The id of the picture's `number`th polygon, which its marks' ids start with.
std::string PolygonId(std::size_t number);

// What the legend shows: only what the picture holds.
struct Shown {
    bool anticlockwise = false;
    bool clockwise = false;
    bool zeroArea = false;
    bool hole = false;
    bool arrows = false;
    bool boxes = false;
    bool centroids = false;
    bool longEdges = false;
    bool closings = false;
    bool refused = false;
    bool problems = false;
    bool removed = false;

    // What `marks` draw of the polygon, the arrows aside: whether one of its edges is long
    // enough to carry an arrow is known only while it is drawn.
    void Add(const SvgPolygon& polygon, const MarkSet& marks);
};

// The entries for what is shown, each with a sample of its mark.
std::vector<LegendEntry> LegendEntries(const Shown& shown);

// The polygon's group: its area, each loop's outline and the `marks` on it, and its name where
// `label` says.
void WritePolygonMarks(std::ostream& svg, const View& view, const MarkSet& marks,
                       const std::string& id, const SvgPolygon& polygon,
                       const std::optional<LabelPlace>& label);

// A bounding box is drawn this many px outside the loop's box, so that it never lies on an
// outline (a rectangle's box is its outline) and a rectangle does not look dashed like a hole.
// Its data-attributes carry the box itself.
inline constexpr double kBoxOffset = 4.0;

// A loop's problems as the picture marks them, in px: one frame around the loop at fault (or
// around the polygon for the library's warnings about the whole polygon), padded so that a loop
// too thin to see is found, with the codes of its problems beside it in 12 px type and in
// data-codes (one code per problem, a space between), so that the picture counts what the
// summary counts, and a small ring at each fault's point. A loop that regularising removed gets
// a frame of its own kind (class "removed", no codes), padded further out.
struct ProblemFrame {
    std::string id;  // the owner's id and the kind's ending
    const char* cls = "";
    std::string codes;  // data-codes; empty for a removed loop
    std::vector<std::pair<double, double>> points;
    const char* colour = "";
    const char* dash = "";
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double textX = 0.0;  // the words' baseline start
    double textY = 0.0;
    std::string text;

    // What a label keeps clear of: the frame's four sides (2 px strokes) and its words.
    void AddObstacles(std::vector<PxBox>& obstacles) const;
};

// The polygon's problems, loop by loop around the loop at fault (around `bounds`, those of the
// polygon's finite boxes, for a warning about the whole polygon or a loop without a finite box).
std::vector<ProblemFrame> ProblemFrames(const View& view, const std::string& id,
                                        const SvgPolygon& polygon, const Bounds& bounds);

void WriteProblemFrames(std::ostream& svg, const std::vector<ProblemFrame>& frames);

}  // namespace tamo::tool
