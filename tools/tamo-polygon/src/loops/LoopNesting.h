#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "loops/LoopChaining.h"
#include "model/PlanPolygon.h"

// Polygons from closed loops: which loop is a hole of which.
namespace tamo::tool {

// Receives one polygon: its outline (with its layer and name) and its holes, in their order.
using NestedPolygonSink = std::function<void(NamedLoop&& outline, std::vector<PlanLoop>&& holes)>;

// Points of a loop tried against a possible container: its edges' middles, then its vertices,
// all of each for a loop of up to this many edges, else this many of each spread evenly round
// it (edge and vertex s * n / kNestingSamples), so that trying one loop against another costs
// a bounded number of passes over the other.
inline constexpr std::size_t kNestingSamples = 32;

// Hands each loop that is no hole (outlineOf[i] none) to `take` with its holes (the loops whose
// outlineOf names it), outlines and holes in the order of `loops`, and empties `loops`.
void HandNested(std::vector<NamedLoop>& loops,
                const std::vector<std::optional<std::size_t>>& outlineOf,
                const NestedPolygonSink& take);

// How a loop stands to another (closed) loop.
enum class Standing { kInside, kOutside, kSame };

// Decided by the first of `inner`'s points (kNestingSamples) farther than `tolerance` from
// `outer`'s boundary, inside or outside it, arcs followed exactly (PlacePoint); kSame when every
// point tried lies on it (the same loop drawn twice).
Standing StandingIn(const PlanLoop& inner, const PlanLoop& outer, double tolerance);

// Loops named one by one in the notes of loops left out of nesting; the rest are counted in
// one note.
inline constexpr std::size_t kMaxNestingNotes = 10;

// Groups closed loops into polygons by containment. `tolerance` (finite, > 0, in the loops'
// unit) is the distance within which the loops' pieces were joined: points nearer than that
// are one point. The rule:
//   - A loop of no area, |signed area| <= tolerance x perimeter / 2, is neither a hole nor a
//     container but a polygon of its own, with a note. 2 area / perimeter is a strip's width,
//     so these are the loops no wider on average than the tolerance: a line drawn there and
//     back (chained into a loop of two edges), or a strip whose sides would have been joined
//     as one line. Their orientation is rounding, not drawing.
//   - Every other loop, largest first (by |area|; of equal ones in the order given), looks
//     for its container among the loops taken before it: the smallest that holds it, of equal
//     ones the later taken. Whether a loop holds another is decided by the first of the other's
//     points (kNestingSamples, from its first edge's middle on) farther than the tolerance from
//     the loop's boundary: inside or outside it, arcs followed exactly (PlacePoint). So an
//     opening drawn on its footprint's line is inside by its points off the line, a box
//     touching the footprint from outside is outside, and a loop crossing another goes by its
//     first point clear of it.
//   - A loop all of whose points tried lie on the boundary of a loop taken before it is that
//     loop drawn twice: a copy, neither a hole nor a container but a polygon of its own, with
//     a note naming both; the first taken of the two is nested as usual. (Of two copies of
//     equal area the later given is the copy; areas that differ by rounding alone make the
//     smaller one the copy.)
//   - A loop whose container is an outline and runs the other way round is a hole of it;
//     every other loop is an outline (an island in a hole, a column drawn the same way round
//     as its slab).
// Orientation and containment come from the vertices and bulges (SignedArea, PlacePoint), so
// they agree with the library's anticlockwise test for every loop with an area. Hands each
// outline to `take` with its holes, outlines in the order given, holes in the order given, and
// empties `loops`. Notes go to `note` (may be empty) before the first polygon, in the order of
// the loops, as "LAYER #NAME: why" (PolygonName), at most kMaxNestingNotes and one more
// counting the rest. A grid over the loops' boxes (grown by the tolerance) keeps each search
// to the loops near the loop's first edge's middle, tried smallest first so that it ends at
// the first that holds it.
void NestLoops(std::vector<NamedLoop>& loops, double tolerance, const NestedPolygonSink& take,
               const NoteSink& note);

}  // namespace tamo::tool
