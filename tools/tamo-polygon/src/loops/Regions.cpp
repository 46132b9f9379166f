/*
 * Collects curves by layer and turns each layer's linework into polygons. RegionBuilder::Add
 * checks and stores the curves; Build then takes the layers in name order through Arrange, if
 * asked adds Bridges and arranges again, and passes each face to the visitor. Curves carry an
 * index into `m_sources`, so that a limit met deep inside the splitting can still be reported by
 * the source's name.
 */
#include "loops/Regions.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

#include "loops/RegionCurves.h"
#include "loops/RegionFaces.h"
#include "loops/RegionGrid.h"
#include "loops/RegionIntersections.h"
#include "loops/RegionPieces.h"
#include "loops/RegionSnapping.h"

namespace tamo::tool {

namespace {

// One layer's arrangement, built once.
struct Arrangement {
    SnappedPoints snapped;
    // Their `a` and `b` index `snapped.nodes`, so the two belong together.
    std::vector<RegionPiece> pieces;
    std::size_t intersections = 0;
};

// The order matters: routing needs the nodes, and cutting needs the points that routing adds. The
// split points can go afterwards, since pieces refer to nodes alone. One counter runs through both
// the splitting and the routing, so the limit holds for their sum.
Arrangement Arrange(const std::vector<RegionCurve>& curves, const RegionOptions& options) {
    Arrangement a;
    std::vector<SplitPoint> splits =
        SplitPoints(curves, options.snapTolerance, options.maxIntersections, a.intersections);
    a.snapped = SnapPoints(splits, options.snapTolerance);
    RouteThroughNodes(curves, options.snapTolerance, options.maxIntersections, a.intersections,
                      splits, a.snapped);
    a.pieces = CutPieces(curves, splits, a.snapped, options.snapTolerance);
    return a;
}

// The nearest point within `gap` of (x, y) on an edge of `edges` that does not end at `node`, and
// farther than `tolerance` (nearer ones are the same point), if any: searched in squares about
// the point that double from the grid's own scale up to `gap`, so that a large gap costs no more
// than the nearest edge's distance asks.
std::optional<NearestPoint> NearestOther(const BoxGrid& grid, const std::vector<RegionCurve>& edges,
                                         const std::vector<RegionPiece>& pieces, std::size_t node,
                                         double x, double y, double gap, double tolerance) {
    std::optional<NearestPoint> best;
    // With tolerance 1 and gap 50 the reach goes 4, 8, 16, 32, 50; a gap below 4 takes one round.
    for (double reach = std::min(gap, 4.0 * tolerance);; reach = std::min(2.0 * reach, gap)) {
        LoopBox around;
        around.minX = around.maxX = x;
        around.minY = around.maxY = y;
        around.Grow(reach);
        for (std::size_t e : grid.Query(around)) {
            if (pieces[e].a == node || pieces[e].b == node) {
                continue;
            }
            const NearestPoint n = Nearest(edges[e], x, y);
            // The square's corners lie farther out than `reach`. With reach 4, an edge found at
            // distance 5 has to wait for the next round, because one at 4.5 straight to the side
            // would be outside this square.
            if (n.distance <= reach && n.distance > tolerance &&
                (!best || n.distance < best->distance)) {
                best = n;
            }
        }
        // Every edge within `reach` overlaps the square: the nearest found is the nearest.
        if (best || reach >= gap) {
            return best;
        }
    }
}

// The straight bridges from each end of a single piece to the nearest point within `gap` of a
// piece that does not end there.
std::vector<RegionCurve> Bridges(const Arrangement& a, double gap, double tolerance,
                                 std::size_t source) {
    // `edges`, `boxes` and `a.pieces` share one numbering, which lets NearestOther use a number
    // from the grid in both the edges and the pieces.
    std::vector<RegionCurve> edges;
    std::vector<LoopBox> boxes;
    const auto& nodes = a.snapped.nodes;
    for (const RegionPiece& p : a.pieces) {
        edges.push_back(
            MakeCurve(nodes[p.a].x, nodes[p.a].y, nodes[p.b].x, nodes[p.b].y, p.bulge, source));
        boxes.push_back(edges.back().box);
    }
    std::vector<RegionCurve> bridges;
    if (edges.empty()) {
        return bridges;
    }
    const BoxGrid grid(std::move(boxes));
    for (std::size_t end : DanglingEnds(nodes.size(), a.pieces)) {
        const std::optional<NearestPoint> target =
            NearestOther(grid, edges, a.pieces, end, nodes[end].x, nodes[end].y, gap, tolerance);
        if (target) {
            bridges.push_back(
                MakeCurve(nodes[end].x, nodes[end].y, target->x, target->y, 0.0, source));
        }
    }
    return bridges;
}

}  // namespace

RegionBuilder::RegionBuilder(const RegionOptions& options) : m_options(options) {
    // Finiteness is tested explicitly because a NaN compares false with everything and would pass
    // the range checks alone.
    if (!std::isfinite(options.snapTolerance) || options.snapTolerance <= 0.0 ||
        !std::isfinite(options.gap) || options.gap < 0.0) {
        throw std::invalid_argument(
            "regions: the snapping tolerance must be finite and > 0, "
            "the gap finite and >= 0");
    }
}

void RegionBuilder::Add(const ChainEdge& edge, const std::string& layer, std::string source) {
    if (!std::isfinite(edge.x0) || !std::isfinite(edge.y0) || !std::isfinite(edge.x1) ||
        !std::isfinite(edge.y1) || !std::isfinite(edge.bulge)) {
        throw InputError(source +
                         ": regions: a curve with a coordinate or bulge that is not a "
                         "finite number");
    }
    // Checked before anything is stored: with a limit of 2 the third call throws and leaves the
    // builder as it was.
    if (m_count >= m_options.maxCurves) {
        throw RegionLimitError(source + ": regions: more than " +
                               std::to_string(m_options.maxCurves) +
                               " curves on the selected layers, the most one drawing may have");
    }
    ++m_count;
    m_sources.push_back(std::move(source));
    m_layers[layer].push_back({edge, m_sources.size() - 1});
}

RegionStats RegionBuilder::Build(const PolygonVisitor& take) {
    RegionStats stats;
    const double tolerance = m_options.snapTolerance;
    for (auto& [layer, added] : m_layers) {
        std::vector<RegionCurve> curves;
        for (const Curve& c : added) {
            AppendCurves(c.edge, c.source, tolerance, curves);
        }
        stats.curves += added.size();
        // Swapping with an empty vector releases the layer's storage before the memory-hungry
        // steps, which clear() need not do. The size is read before this.
        std::vector<Curve>().swap(added);
        SortCurves(curves);
        Arrangement arrangement;
        try {
            arrangement = Arrange(curves, m_options);
            if (m_options.gap > 0.0 && !curves.empty()) {
                std::vector<RegionCurve> bridges =
                    Bridges(arrangement, m_options.gap, tolerance, curves.front().source);
                // Bridges borrow the first curve's source, so the handler below finds a valid
                // index whichever curve went over the limit; this is also why `curves` must not be
                // empty here.
                if (!bridges.empty()) {
                    stats.bridges += bridges.size();
                    curves.insert(curves.end(), bridges.begin(), bridges.end());
                    SortCurves(curves);
                    // Replaces the first arrangement entirely, its intersection count included, so
                    // the statistics cover only the final one.
                    arrangement = Arrange(curves, m_options);
                }
            }
        } catch (const TooManyIntersections& over) {
            // `over.curve` is a position in `curves` as Arrange saw it, so nothing may reorder
            // them between the throw and this lookup.
            throw RegionLimitError(m_sources[curves[over.curve].source] + ": regions: more than " +
                                   std::to_string(m_options.maxIntersections) +
                                   " crossing and touching points on layer " + layer +
                                   ", the most one layer may have");
        }
        RegionFaceSet set = FacesOf(arrangement.snapped.nodes, arrangement.pieces, tolerance);
        stats.pieces += arrangement.pieces.size();
        stats.intersections += arrangement.intersections;
        stats.dangling += set.dangling;
        stats.faces += set.faces.size();
        std::size_t number = 0;
        for (RegionFace& face : set.faces) {
            PlanPolygon polygon;
            polygon.name = layer + " region " + std::to_string(++number);
            polygon.layer = layer;
            // The outer loop must go in before the holes, as its position is what marks it.
            polygon.loops.push_back(std::move(face.outer));
            for (PlanLoop& hole : face.holes) {
                polygon.loops.push_back(std::move(hole));
            }
            take(std::move(polygon));
        }
    }
    // Emptied only after the last layer, so a builder that finished can take new curves up to the
    // full limit again.
    m_layers.clear();
    m_sources.clear();
    m_count = 0;
    return stats;
}

}  // namespace tamo::tool
