// tamo-polygon's regions (loops/Regions.h) from random linework: lines and arcs on two layers,
// their ends mostly on a grid so that they meet, cross, overlap and touch, sometimes off it, and
// a gap to bridge. The builder must take any of it or refuse it with an InputError (a
// non-finite number), and every face it hands on must be a polygon of the layer it names,
// closed, its outer loop anticlockwise and its holes clockwise, with finite vertices and bulges.
//
// The faces of one layer are the bounded faces of a planar arrangement: they do not overlap, so
// their areas (outer loop less holes, arcs exact: SignedArea) must sum to the area of their
// union. The union is measured apart from the builder, on the faces with each arc replaced by
// kChords chords (every shared arc cut at the same points from whichever face, from its
// lexicographically smaller end, so that neighbours share their chords exactly), by vertical
// slabs (UnionArea): between two consecutive x of the chords' points no chord begins or ends,
// so across a slab the part of x = const inside a face (odd crossings of its loops) is a set of
// intervals whose ends move linearly as long as no chords cross, which faces that do not overlap
// guarantee; the union of the faces' intervals at the slab's middle times its width is then the
// slab's area exactly, and where faces overlap the overlap is counted once, not twice.
// Tolerance: a chord's circular segment has area r^2 (t - sin t) / 2 for its angle t, the
// chords of an arc differ from it by kChords of those, and each arc counts once for each face it
// bounds (bounded by the sum over the faces' arcs); snapping may leave a lens at a vertex where
// two curves cross again within the snap tolerance of it (which the contract makes one point),
// no longer and no wider than the tolerance, so tolerance^2 per vertex; the rest is rounding,
// 1e-9 of the areas and of perimeter times extent (SignedArea's and the slabs' sums of products
// of coordinates lie far below it).
//
// Input: one byte of settings (the grid's step, the gap), then five values per curve: its ends'
// four coordinates (ByteReader::Number) and a byte choosing its layer and bulge.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "loops/LoopGeometry.h"
#include "loops/Regions.h"
#include "model/PlanPolygon.h"

namespace tamo::fuzz {
namespace {

struct Point {
    double x, y;
};
using Ring = std::vector<Point>;  // closed: its last point is its first

constexpr int kMaxCurves = 40;
constexpr int kChords = 32;
// The reader's own bound on coordinates (readers check it before a curve reaches the builder).
constexpr double kMaxCoordinate = 1e9;
// Bulges beyond it are refused by the reader too.
constexpr double kMaxBulge = 1e3;

// Bulges from a byte: a line half the time, else arcs from a sliver to nearly a full circle,
// either way round.
double BulgeOf(std::uint8_t b) {
    static constexpr std::array<double, 8> kBulges = {
        1e-12, 0.1, 0.41421356237309503, 1.0, 2.414213562373095, 0.5, 10.0, 1e3};
    if (b < 128) {
        return 0.0;
    }
    const double bulge = kBulges[(b >> 1) & 7];
    return (b & 16) != 0 ? -bulge : bulge;
}

struct ArcShape {
    double cx, cy, r, sweep;  // sweep signed, anticlockwise positive
};

ArcShape ArcOf(const tool::PlanVertex& p, const tool::PlanVertex& q) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double b = p.bulge;
    const double k = (1.0 - b * b) / (4.0 * b);
    return {0.5 * (p.x + q.x) - dy * k, 0.5 * (p.y + q.y) + dx * k,
            std::hypot(dx, dy) * (1.0 + b * b) / (4.0 * std::fabs(b)), 4.0 * std::atan(b)};
}

// The points of the edge from p to q after p and up to q included, arcs as kChords chords cut
// from the edge's lexicographically smaller end; the chords' lost area goes into `error`.
void AppendEdge(const tool::PlanVertex& p, const tool::PlanVertex& q, Ring& ring, double& error) {
    if (p.bulge == 0.0) {
        ring.push_back(Point{q.x, q.y});
        return;
    }
    const bool forward = std::make_pair(p.x, p.y) <= std::make_pair(q.x, q.y);
    tool::PlanVertex from = forward ? p : q;
    const tool::PlanVertex& to = forward ? q : p;
    from.bulge = forward ? p.bulge : -p.bulge;
    const ArcShape arc = ArcOf(from, to);
    const double start = std::atan2(from.y - arc.cy, from.x - arc.cx);
    std::vector<Point> points;
    for (int i = 1; i < kChords; ++i) {
        const double t = start + arc.sweep * i / kChords;
        points.push_back(Point{arc.cx + arc.r * std::cos(t), arc.cy + arc.r * std::sin(t)});
    }
    if (!forward) {
        std::reverse(points.begin(), points.end());
    }
    ring.insert(ring.end(), points.begin(), points.end());
    ring.push_back(Point{q.x, q.y});
    const double t = std::fabs(arc.sweep) / kChords;
    error += kChords * arc.r * arc.r * (t - std::sin(t)) / 2.0;
}

Ring Chorded(const tool::PlanLoop& loop, double& error) {
    Ring ring;
    const std::size_t n = loop.vertices.size();
    ring.push_back(Point{loop.vertices[0].x, loop.vertices[0].y});
    for (std::size_t i = 0; i < n; ++i) {
        AppendEdge(loop.vertices[i], loop.vertices[(i + 1) % n], ring, error);
    }
    return ring;
}

// A face as its loops' chords, every loop closed.
using ChordedFace = std::vector<Ring>;

// The area of the union of `faces` by vertical slabs (see the file's head). A face holds a point
// where a ray crosses its loops an odd number of times, so loops that touch themselves or one
// another need no care.
double UnionArea(const std::vector<ChordedFace>& faces) {
    std::vector<double> xs;
    for (const ChordedFace& face : faces) {
        for (const Ring& ring : face) {
            for (const Point& p : ring) {
                xs.push_back(p.x);
            }
        }
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    double area = 0.0;
    std::vector<double> ys;
    std::vector<std::pair<double, double>> spans;
    for (std::size_t s = 0; s + 1 < xs.size(); ++s) {
        const double x = 0.5 * (xs[s] + xs[s + 1]);
        spans.clear();
        for (const ChordedFace& face : faces) {
            ys.clear();
            for (const Ring& ring : face) {
                for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
                    const Point& a = ring[i];
                    const Point& b = ring[i + 1];
                    if ((a.x < x) != (b.x < x)) {
                        ys.push_back(a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x));
                    }
                }
            }
            std::sort(ys.begin(), ys.end());
            for (std::size_t i = 0; i + 1 < ys.size(); i += 2) {
                spans.emplace_back(ys[i], ys[i + 1]);
            }
        }
        std::sort(spans.begin(), spans.end());
        double covered = 0.0;
        double top = -std::numeric_limits<double>::infinity();
        for (const auto& [low, high] : spans) {
            if (high > top) {
                covered += high - std::max(low, top);
                top = high;
            }
        }
        area += covered * (xs[s + 1] - xs[s]);
    }
    return area;
}

struct LayerSums {
    double exact = 0.0;      // the faces' areas, summed
    double magnitude = 0.0;  // the loops' areas, unsigned, summed
    double perimeter = 0.0;
    double extent = 1.0;  // the largest coordinate's size
    double chordError = 0.0;
    std::size_t vertices = 0;
    std::vector<ChordedFace> chorded;
    std::vector<std::string> faces;  // each face's loops, for the message of a failed check
};

void CheckFace(const tool::PlanPolygon& face, LayerSums& sums) {
    TAMO_FUZZ_CHECK(!face.loops.empty());
    TAMO_FUZZ_CHECK(face.name.rfind(face.layer + " region ", 0) == 0);
    ChordedFace chorded;
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        const tool::PlanLoop& loop = face.loops[k];
        TAMO_FUZZ_CHECK(loop.closed);
        TAMO_FUZZ_CHECK(loop.vertices.size() >= 2);
        sums.vertices += loop.vertices.size();
        for (const tool::PlanVertex& v : loop.vertices) {
            TAMO_FUZZ_CHECK(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.bulge));
            sums.extent = std::max({sums.extent, std::fabs(v.x), std::fabs(v.y)});
        }
        const double area = tool::SignedArea(loop);
        // The outer loop runs anticlockwise, its holes clockwise.
        TAMO_FUZZ_CHECK(k == 0 ? area > 0.0 : area < 0.0);
        sums.exact += area;
        sums.magnitude += std::fabs(area);
        sums.perimeter += tool::Perimeter(loop);
        chorded.push_back(Chorded(loop, sums.chordError));
    }
    std::string text = face.name + ":";
    for (const tool::PlanLoop& loop : face.loops) {
        text += " [";
        for (const tool::PlanVertex& v : loop.vertices) {
            text += " " + std::to_string(v.x) + "," + std::to_string(v.y) +
                    (v.bulge != 0.0 ? "(" + std::to_string(v.bulge) + ")" : "");
        }
        text += " ]";
    }
    sums.faces.push_back(std::move(text));
    sums.chorded.push_back(std::move(chorded));
}

}  // namespace
}  // namespace tamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamo;
    fuzz::ByteReader in(data, size);
    const std::uint8_t settings = in.Byte();
    static constexpr std::array<double, 4> kSteps = {1.0, 8.0, 0.5, 125.0};
    static constexpr std::array<double, 4> kGaps = {0.0, 0.0, 3.0, 40.0};
    const double step = kSteps[settings & 3];
    tool::RegionOptions options;
    options.snapTolerance = 1.0;  // the platform's LENGTH_EPS
    options.gap = kGaps[(settings >> 2) & 3];
    tool::RegionBuilder builder(options);
    for (int i = 0; i < fuzz::kMaxCurves && !in.Empty(); ++i) {
        const tool::ChainEdge edge{in.Number(step), in.Number(step), in.Number(step),
                                   in.Number(step), 0.0};
        const std::uint8_t shape = in.Byte();
        tool::ChainEdge curve = edge;
        curve.bulge = fuzz::BulgeOf(shape);
        const std::string layer = (shape & 32) != 0 ? "B" : "A";
        const std::array<double, 4> coordinates = {curve.x0, curve.y0, curve.x1, curve.y1};
        const bool finite = std::all_of(coordinates.begin(), coordinates.end(),
                                        [](double c) { return std::isfinite(c); });
        if (!finite) {
            // A non-finite number is refused, never built.
            bool refused = false;
            try {
                builder.Add(curve, layer, "fuzz:" + std::to_string(i));
            } catch (const tool::InputError&) {
                refused = true;
            }
            TAMO_FUZZ_CHECK(refused);
            continue;
        }
        if (std::any_of(coordinates.begin(), coordinates.end(),
                        [](double c) { return std::fabs(c) > fuzz::kMaxCoordinate; }) ||
            std::fabs(curve.bulge) > fuzz::kMaxBulge) {
            continue;  // beyond what any reader hands on
        }
        builder.Add(curve, layer, "fuzz:" + std::to_string(i));
    }
    std::map<std::string, fuzz::LayerSums> layers;
    builder.Build([&](tool::PlanPolygon&& face) {
        TAMO_FUZZ_CHECK(face.layer == "A" || face.layer == "B");
        fuzz::CheckFace(face, layers[face.layer]);
    });
    for (const auto& [layer, sums] : layers) {
        const double united = fuzz::UnionArea(sums.chorded);
        const double snapped =
            options.snapTolerance * options.snapTolerance * static_cast<double>(sums.vertices);
        const double tolerance =
            sums.chordError + snapped + 1e-9 * (sums.magnitude + sums.perimeter * sums.extent);
        if (!(std::fabs(sums.exact - united) <= tolerance)) {
            std::fprintf(stderr,
                         "layer %s: faces' areas sum to %.17g, their union %.17g (%zu faces)\n",
                         layer.c_str(), sums.exact, united, sums.faces.size());
            for (const std::string& face : sums.faces) {
                std::fprintf(stderr, "  %s\n", face.c_str());
            }
        }
        TAMO_FUZZ_CHECK(std::fabs(sums.exact - united) <= tolerance);
    }
    return 0;
}
