/*
 * Cuts curves into the edges between nodes. CutPieces walks the split points in order along each
 * curve, joins neighbours that snapped to different nodes, then sorts the pieces so that possible
 * copies stand together and drops those whose middles, as PieceMiddle gives them, nearly coincide.
 * A split point's index is also its index in `snapped.nodeOf`, so the code sorts indices and
 * leaves both arrays as they are.
 */
#include "loops/RegionPieces.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "TamoMaths/Elementary.h"

namespace tamo::tool {

void PieceMiddle(const RegionPiece& piece, const std::vector<SnappedPoints::Node>& nodes, double& x,
                 double& y) {
    const SnappedPoints::Node& p = nodes[piece.a];
    const SnappedPoints::Node& q = nodes[piece.b];
    // The arc's middle lies the sagitta (chord b / 2) right of the chord's middle, as in
    // EdgeMiddle.
    x = 0.5 * (p.x + q.x) + 0.5 * piece.bulge * (q.y - p.y);
    // From (0, 0) to (2, 0) with bulge 1, a half circle, the middle is (1, -1).
    y = 0.5 * (p.y + q.y) - 0.5 * piece.bulge * (q.x - p.x);
}

std::vector<RegionPiece> CutPieces(const std::vector<RegionCurve>& curves,
                                   const std::vector<SplitPoint>& splits,
                                   const SnappedPoints& snapped, double tolerance) {
    std::vector<std::size_t> order(splits.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&splits](std::size_t i, std::size_t j) {
        return std::tie(splits[i].curve, splits[i].t, i) <
               std::tie(splits[j].curve, splits[j].t, j);
    });
    std::vector<RegionPiece> pieces;
    for (std::size_t k = 1; k < order.size(); ++k) {
        const SplitPoint& from = splits[order[k - 1]];
        const SplitPoint& to = splits[order[k]];
        const std::size_t a = snapped.nodeOf[order[k - 1]];
        const std::size_t b = snapped.nodeOf[order[k]];
        if (from.curve != to.curve || a == b) {
            continue;
        }
        const double bulge = PieceBulge(curves[from.curve], from.t, to.t);
        // Turning a piece round negates its bulge: node 5 to node 2 with bulge 0.3 becomes {2, 5,
        // -0.3}, so copies drawn in opposite directions compare alike.
        pieces.push_back(a < b ? RegionPiece{a, b, bulge} : RegionPiece{b, a, -bulge});
    }
    std::sort(pieces.begin(), pieces.end(), [](const RegionPiece& p, const RegionPiece& q) {
        return std::tie(p.a, p.b, p.bulge) < std::tie(q.a, q.b, q.bulge);
    });
    std::vector<RegionPiece> kept;
    kept.reserve(pieces.size());
    std::size_t groupBegin = 0;  // in `kept`, of the pieces with the current (a, b)
    for (const RegionPiece& p : pieces) {
        if (kept.empty() || kept.back().a != p.a || kept.back().b != p.b) {
            groupBegin = kept.size();
        }
        double x = 0.0, y = 0.0;
        PieceMiddle(p, snapped.nodes, x, y);
        bool copy = false;
        // Only kept pieces are compared, so merging does not chain: with tolerance 1 and middles
        // at 0, 0.8 and 1.6 along a line, the second is dropped and the third stays.
        for (std::size_t g = groupBegin; g < kept.size() && !copy; ++g) {
            double kx = 0.0, ky = 0.0;
            PieceMiddle(kept[g], snapped.nodes, kx, ky);
            copy = maths::Elementary::Hypot(kx - x, ky - y) <= tolerance;
        }
        if (!copy) {
            kept.push_back(p);
        }
    }
    return kept;
}

}  // namespace tamo::tool
