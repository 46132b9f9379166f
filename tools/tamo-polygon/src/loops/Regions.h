#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "loops/LoopChaining.h"
#include "model/PlanPolygon.h"

// Regions from loose linework: the bounded faces of the planar arrangement of a drawing's lines
// and arcs, whatever format they were read from. This header is the contract; docs/regions.md
// explains the rules by example.
namespace tamo::tool {

// The most curves one builder takes by default (over all layers), and the most intersection
// and touching points it finds on one layer: far beyond any floor plan, and refusing more keeps
// the memory within about 1 GB for the curves and 2 GB for the intersections (see Memory at
// RegionBuilder).
inline constexpr std::size_t kMaxRegionCurves = 2'000'000;
inline constexpr std::size_t kMaxRegionIntersections = 4'000'000;

struct RegionOptions {
    // Points within this distance are one point (the snapping rule in RegionBuilder): the caller
    // passes the platform's Constants::LENGTH_EPS (1 mm). Finite and > 0, in the curves' unit.
    double snapTolerance = 1.0;
    // Dangling ends are bridged to the nearest curve within this distance; 0 bridges nothing.
    // Finite and >= 0.
    double gap = 0.0;
    // More curves than this (Add) or more intersection points than this on one layer (Build)
    // is a RegionLimitError.
    std::size_t maxCurves = kMaxRegionCurves;
    std::size_t maxIntersections = kMaxRegionIntersections;
};

// What Build found, summed over the layers.
struct RegionStats {
    std::size_t curves = 0;         // curves added (each arc of more than half a turn counts once)
    std::size_t pieces = 0;         // edges of the arrangement, after splitting and merging
    std::size_t intersections = 0;  // crossing and touching points (not shared ends) found
    std::size_t faces = 0;          // bounded faces handed on
    std::size_t dangling = 0;       // edges that bound no face (see RegionBuilder)
    std::size_t bridges = 0;        // gaps bridged (gap > 0 only)
};

// Too many curves or intersections for one builder: an InputError whose message names the
// source of the curve that went over the limit and the limit, "SOURCE: regions: why".
class RegionLimitError : public InputError {
public:
    using InputError::InputError;
};

// Builds the arrangement of the curves added, per layer, and hands on its bounded faces.
//
// The rules, in the order they apply (all distances in the curves' unit, `tol` is
// RegionOptions::snapTolerance):
//   - Input. A curve is a ChainEdge: a straight line (bulge 0) or a circular arc (bulge =
//     tan(sweep / 4), positive anticlockwise). An arc of |bulge| < 1e-9 (sagitta below a
//     two-billionth of its chord) counts as straight; an arc of more than half a turn is split
//     at its middle. A curve (each half of such an arc) whose ends lie within tol of each other
//     is dropped. Curves are sorted (each by its lexicographically smaller end first) and exact
//     copies dropped before anything else, so the answer does not depend on the order of Add.
//   - Splitting. Every curve is split at every point where it crosses or touches another curve
//     of its layer (line/line, line/arc, arc/arc), and where an end of another curve lies within
//     tol of it (at the nearest point of it). Two curves that pass within tol of each other
//     without crossing (tangent arcs, an arc and a line that touch, near misses) touch at their
//     nearest points. Decisions are taken against tol, which is more than a thousand times the
//     rounding error of any point within kMaxCoordinate, so rounding never decides them: curves
//     sharing an end, tangent arcs and arcs meeting at a point are joined however they were
//     computed. Line/line crossings are decided by exact orientation signs.
//   - Snapping. The split points (the curves' ends and the points above) within tol of each
//     other are one point, transitively: a chain of points each within tol of the next is one
//     point however long the chain (single linkage). It lies at its first member by (x, y),
//     of the curves' own ends if it holds any, else of all (a node). Then every curve that
//     passes within tol of a node is routed through it (split at its nearest point, which
//     joins the node): a crossing that a third curve passes within tol of splits that curve
//     too, so nearly collinear curves criss-crossing each other share their nodes instead of
//     bounding slivers between them. A piece whose two ends are one node (no longer than tol,
//     or an arc's piece no longer than pi / 2 tol) is dropped.
//   - Merging. Pieces with the same two ends whose middles lie within tol of each other are one
//     edge, the first by sort order: overlapping collinear lines, overlapping arcs of one
//     circle, and a line with an arc of sagitta up to tol over it, each drawn once.
//   - Gaps (gap > 0 only). A node where exactly one edge ends (a dangling end) is joined by a
//     straight bridge to the nearest point, within gap and farther than tol, of an edge that
//     does not end there; then the layer is built again from its curves and the bridges, by the
//     rules above (a bridge along an edge merges with it). Doors left open, walls stopping
//     short of a wall; two facing ends are bridged once.
//   - Faces. Round each node the edges are ordered by their direction seen from 2 tol along
//     them (beyond the snapping, where they cross no more): tangent arcs leaving a node
//     together go by their curvature. Edges that bound no face (a tree of edges hanging off a
//     loop or standing alone: hatching strokes, leaders, stubs past a corner; and an edge with
//     the same face on both sides, such as a line joining two rooms) are counted as dangling
//     and take no part. Each bounded face is a polygon: its outer loop first, anticlockwise,
//     starting at its first vertex by (x, y), then its holes: the outer boundaries of the
//     islands inside it (edges not connected to its outer loop), clockwise, in the order of
//     their first vertex by (x, y). An island's own faces are polygons of their own too (as
//     Shapely's polygonize gives).
//   - Output. Each vertex carries the bulge of the piece to the next one: pieces of arcs stay
//     arcs. A layer's faces are numbered from 1 in the order of their outer loop's first vertex
//     by (x, y), then by area; layers in the order of their names. The polygon's name is
//     "LAYER region N" and its layer LAYER.
// Memory: the curves (about 100 bytes each with their source's name) until Build, then while a
// layer is built about 550 bytes per curve and 500 per intersection point (measured on wall and
// street grids, faces and their polygons included); both counts are capped (RegionOptions).
// Time: uniform grids over the curves' boxes find the pairs to try and the curves near each
// node, so the work grows with curves plus intersections (times the logarithm of the sorts),
// not with their pairs, for drawings whose curves are of like sizes.
class RegionBuilder {
public:
    // Throws std::invalid_argument where the options break their ranges: a caller's fault, as
    // the caller checks what a user gives before it gets here.
    explicit RegionBuilder(const RegionOptions& options);

    // Keeps a curve on `layer`; `source` ("FILE:LINE: TYPE #HANDLE") names it in a
    // RegionLimitError. Throws RegionLimitError past RegionOptions::maxCurves, and InputError
    // for a non-finite coordinate or bulge.
    void Add(const ChainEdge& edge, const std::string& layer, std::string source);

    // Builds every layer's arrangement and hands each bounded face to `take` as above, then
    // forgets the curves. Throws RegionLimitError past RegionOptions::maxIntersections on a
    // layer: none of that layer's faces handed on (those of the layers before it were).
    RegionStats Build(const PolygonVisitor& take);

private:
    struct Curve {
        ChainEdge edge;
        std::size_t source;  // index into m_sources
    };
    RegionOptions m_options;
    std::map<std::string, std::vector<Curve>> m_layers;
    std::vector<std::string> m_sources;
    std::size_t m_count = 0;
};

}  // namespace tamo::tool
