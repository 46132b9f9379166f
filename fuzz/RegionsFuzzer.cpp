// tamo-polygon's regions (loops/Regions.h) from random linework: lines and arcs on two layers,
// their ends mostly on a grid so that they meet, cross, overlap and touch, sometimes off it, and
// a gap to bridge. The builder must take any of it or refuse it with an InputError (a
// non-finite number), and every face it hands on must be a polygon of the layer it names,
// closed, its outer loop anticlockwise and its holes clockwise, with finite vertices and bulges.
//
// The faces of one layer are the bounded faces of a planar arrangement: they do not overlap, so
// their areas (outer loop less holes, arcs exact: SignedArea) must sum to the area of their
// union. The union is computed apart from the builder, by Boost.Geometry on the faces with each
// arc replaced by kChords chords, every shared arc cut at the same points from whichever face
// (from its lexicographically smaller end), so that neighbours share their chords exactly, and
// each loop that touches itself cut into simple cycles (SimpleCycles).
// Tolerance: a chord's circular segment has area r^2 (t - sin t) / 2 for its angle t, the
// chords of an arc of sweep s differ from it by kChords of those, and each arc counts once for
// each face it bounds (bounded by the sum over the faces' arcs); the rest is rounding, 1e-9 of
// the areas and of perimeter times extent (the overlay's and SignedArea's sums of products of
// coordinates far below it).
//
// Input: one byte of settings (the grid's step, the gap), then five values per curve: its ends'
// four coordinates (ByteReader::Number) and a byte choosing its layer and bulge.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>

#include "FuzzSupport.h"
#include "loops/LoopGeometry.h"
#include "loops/Regions.h"
#include "model/PlanPolygon.h"

namespace tamo::fuzz {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Ring = bg::model::ring<Point, false, true>;  // anticlockwise outer rings, closed
using Polygon = bg::model::polygon<Point, false, true>;
using MultiPolygon = bg::model::multi_polygon<Polygon>;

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
        ring.push_back(Point(q.x, q.y));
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
        points.emplace_back(arc.cx + arc.r * std::cos(t), arc.cy + arc.r * std::sin(t));
    }
    if (!forward) {
        std::reverse(points.begin(), points.end());
    }
    ring.insert(ring.end(), points.begin(), points.end());
    ring.push_back(Point(q.x, q.y));
    const double t = std::fabs(arc.sweep) / kChords;
    error += kChords * arc.r * arc.r * (t - std::sin(t)) / 2.0;
}

Ring Chorded(const tool::PlanLoop& loop, double& error) {
    Ring ring;
    const std::size_t n = loop.vertices.size();
    ring.push_back(Point(loop.vertices[0].x, loop.vertices[0].y));
    for (std::size_t i = 0; i < n; ++i) {
        AppendEdge(loop.vertices[i], loop.vertices[(i + 1) % n], ring, error);
    }
    return ring;
}

double TwiceSignedArea(const Ring& ring) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        sum += ring[i].x() * ring[i + 1].y() - ring[i + 1].x() * ring[i].y();
    }
    return sum;
}

// A loop that touches itself (a face pinched at a vertex, an island hanging off its outline by
// one point) is no simple ring, which Boost.Geometry's overlay does not take: it is cut at each
// point it visits twice into simple cycles, each turned anticlockwise. A face's cycles nest
// without crossing, each inside the last with the other orientation, so the face is their
// symmetric difference (its points lie inside an odd number of them).
std::vector<Ring> SimpleCycles(const Ring& closed) {
    std::vector<Ring> cycles;
    std::vector<Point> stack;
    std::map<std::pair<double, double>, std::size_t> at;  // a point's place on the stack
    const auto emit = [&](std::size_t from) {
        Ring cycle(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
        cycle.push_back(cycle.front());
        if (cycle.size() >= 4) {
            if (TwiceSignedArea(cycle) < 0.0) {
                std::reverse(cycle.begin(), cycle.end());
            }
            cycles.push_back(std::move(cycle));
        }
    };
    for (std::size_t i = 0; i + 1 < closed.size(); ++i) {
        const Point& p = closed[i];
        const auto seen = at.find({p.x(), p.y()});
        if (seen == at.end()) {
            at[{p.x(), p.y()}] = stack.size();
            stack.push_back(p);
            continue;
        }
        emit(seen->second);
        for (std::size_t k = seen->second + 1; k < stack.size(); ++k) {
            at.erase({stack[k].x(), stack[k].y()});
        }
        stack.resize(seen->second + 1);
    }
    emit(0);
    return cycles;
}

struct LayerSums {
    double exact = 0.0;      // the faces' areas, summed
    double magnitude = 0.0;  // the loops' areas, unsigned, summed
    double perimeter = 0.0;
    double extent = 1.0;  // the largest coordinate's size
    double chordError = 0.0;
    MultiPolygon chorded;
    std::vector<std::string> faces;  // each face's loops, for the message of a failed check
};

void CheckFace(const tool::PlanPolygon& face, LayerSums& sums) {
    TAMO_FUZZ_CHECK(!face.loops.empty());
    TAMO_FUZZ_CHECK(face.name.rfind(face.layer + " region ", 0) == 0);
    MultiPolygon region;
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        const tool::PlanLoop& loop = face.loops[k];
        TAMO_FUZZ_CHECK(loop.closed);
        TAMO_FUZZ_CHECK(loop.vertices.size() >= 2);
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
        for (Ring& cycle : SimpleCycles(Chorded(loop, sums.chordError))) {
            MultiPolygon next;
            bg::sym_difference(region, Polygon{std::move(cycle)}, next);
            region = std::move(next);
        }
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
    MultiPolygon joined;
    bg::union_(sums.chorded, region, joined);
    sums.chorded = std::move(joined);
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
        const double united = boost::geometry::area(sums.chorded);
        const double tolerance =
            sums.chordError + 1e-9 * (sums.magnitude + sums.perimeter * sums.extent);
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
