#include "loops/RegionFaces.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "loops/LoopGeometry.h"
#include "loops/RegionGrid.h"

namespace tamo::tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Half-edge h runs along piece h / 2, from its a to its b where h is even.
struct Half {
    std::size_t from, to;
    double bulge;
};

Half HalfOf(const std::vector<RegionPiece>& pieces, std::size_t h) {
    const RegionPiece& p = pieces[h / 2];
    return h % 2 == 0 ? Half{p.a, p.b, p.bulge} : Half{p.b, p.a, -p.bulge};
}

// Takes out, repeatedly, the pieces at a node where only one piece ends.
std::size_t PruneHanging(std::size_t nodeCount, const std::vector<RegionPiece>& pieces,
                         std::vector<bool>& alive) {
    std::vector<std::size_t> degree(nodeCount, 0);
    std::vector<std::vector<std::size_t>> at(nodeCount);
    for (std::size_t e = 0; e < pieces.size(); ++e) {
        if (alive[e]) {
            ++degree[pieces[e].a];
            ++degree[pieces[e].b];
            at[pieces[e].a].push_back(e);
            at[pieces[e].b].push_back(e);
        }
    }
    std::vector<std::size_t> queue;
    for (std::size_t n = 0; n < nodeCount; ++n) {
        if (degree[n] == 1) {
            queue.push_back(n);
        }
    }
    std::size_t pruned = 0;
    while (!queue.empty()) {
        const std::size_t n = queue.back();
        queue.pop_back();
        for (std::size_t e : at[n]) {
            if (!alive[e]) {
                continue;
            }
            alive[e] = false;
            ++pruned;
            const std::size_t other = pieces[e].a == n ? pieces[e].b : pieces[e].a;
            --degree[n];
            if (--degree[other] == 1) {
                queue.push_back(other);
            }
        }
    }
    return pruned;
}

// The half-edges leaving each node, anticlockwise by their direction of departure.
struct Rotation {
    std::vector<std::size_t> offset;  // by node, into `order`
    std::vector<std::size_t> order;   // half-edges
    std::vector<std::size_t> place;   // by half-edge, its index in `order`
};

// The direction in which a half-edge leaves its node, seen from `reach` along it (or from its
// other end, if shorter): the direction of the secant to that point. Snapping merges into a
// node every crossing within the tolerance of it, so two pieces may cross each other that
// near the node, and their tangents there can be in either order; beyond the tolerance they
// cross no more (a crossing there would be a node of its own), so seen from there their order
// is the drawing's. Tangent arcs leaving together are thus ordered by their curvature.
double Departure(const Half& half, const std::vector<SnappedPoints::Node>& nodes, double reach) {
    const double dx = nodes[half.to].x - nodes[half.from].x;
    const double dy = nodes[half.to].y - nodes[half.from].y;
    const double chord = maths::Elementary::Hypot(dx, dy);
    // An arc of sweep theta leaves turned from its chord by theta / 2, against its sense; the
    // secant to its point at a fraction f of its length is turned by (1 - f) theta / 2.
    const double sweep = 4.0 * maths::Elementary::Atan(half.bulge);
    const double length =
        sweep == 0.0 ? chord : chord * (0.5 * sweep) / maths::Elementary::Sin(0.5 * sweep);
    const double f = std::min(1.0, reach / length);
    const double angle = maths::Elementary::Atan2(dy, dx) - (1.0 - f) * 0.5 * sweep;
    return angle <= -kPi ? angle + 2.0 * kPi : (angle > kPi ? angle - 2.0 * kPi : angle);
}

Rotation RotationOf(const std::vector<SnappedPoints::Node>& nodes,
                    const std::vector<RegionPiece>& pieces, const std::vector<bool>& alive,
                    double reach) {
    struct Leaving {
        std::size_t node;
        double angle;
        std::size_t half;
    };
    std::vector<Leaving> leaving;
    for (std::size_t h = 0; h < 2 * pieces.size(); ++h) {
        if (alive[h / 2]) {
            const Half half = HalfOf(pieces, h);
            leaving.push_back({half.from, Departure(half, nodes, reach), h});
        }
    }
    std::sort(leaving.begin(), leaving.end(), [](const Leaving& a, const Leaving& b) {
        return std::tie(a.node, a.angle, a.half) < std::tie(b.node, b.angle, b.half);
    });
    Rotation r;
    r.offset.assign(nodes.size() + 1, 0);
    r.place.assign(2 * pieces.size(), 0);
    for (const Leaving& l : leaving) {
        ++r.offset[l.node + 1];
    }
    std::partial_sum(r.offset.begin(), r.offset.end(), r.offset.begin());
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        r.order.push_back(leaving[i].half);
        r.place[leaving[i].half] = i;
    }
    return r;
}

// The half-edge after h on its face: at h's end, the next one clockwise from h's twin.
std::size_t Next(const Rotation& r, const std::vector<RegionPiece>& pieces, std::size_t h) {
    const std::size_t twin = h ^ 1U;
    const std::size_t node = HalfOf(pieces, twin).from;
    const std::size_t begin = r.offset[node];
    const std::size_t count = r.offset[node + 1] - begin;
    const std::size_t k = r.place[twin] - begin;
    return r.order[begin + (k + count - 1) % count];
}

// The walks of the faces: each a list of half-edges, and by half-edge its walk.
struct Walks {
    std::vector<std::vector<std::size_t>> walks;
    std::vector<std::size_t> walkOf;
};

Walks WalkFaces(const Rotation& r, const std::vector<RegionPiece>& pieces,
                const std::vector<bool>& alive) {
    Walks w;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    w.walkOf.assign(2 * pieces.size(), kNone);
    for (std::size_t start = 0; start < 2 * pieces.size(); ++start) {
        if (!alive[start / 2] || w.walkOf[start] != kNone) {
            continue;
        }
        std::vector<std::size_t> walk;
        for (std::size_t h = start; w.walkOf[h] == kNone; h = Next(r, pieces, h)) {
            w.walkOf[h] = w.walks.size();
            walk.push_back(h);
        }
        w.walks.push_back(std::move(walk));
    }
    return w;
}

PlanLoop LoopOf(const std::vector<SnappedPoints::Node>& nodes,
                const std::vector<RegionPiece>& pieces, const std::vector<std::size_t>& walk) {
    PlanLoop loop;
    loop.closed = true;
    std::size_t first = 0;
    for (std::size_t k = 0; k < walk.size(); ++k) {
        const Half half = HalfOf(pieces, walk[k]);
        loop.vertices.push_back({nodes[half.from].x, nodes[half.from].y, half.bulge});
        const PlanVertex& v = loop.vertices.back();
        const PlanVertex& f = loop.vertices[first];
        if (std::tie(v.x, v.y) < std::tie(f.x, f.y)) {
            first = k;
        }
    }
    std::rotate(loop.vertices.begin(), loop.vertices.begin() + static_cast<std::ptrdiff_t>(first),
                loop.vertices.end());
    return loop;
}

}  // namespace

namespace {

// The connected part of each node, by the pieces alive (a part's number is its least node).
std::vector<std::size_t> PartsOf(std::size_t nodeCount, const std::vector<RegionPiece>& pieces,
                                 const std::vector<bool>& alive) {
    std::vector<std::size_t> part(nodeCount);
    std::iota(part.begin(), part.end(), std::size_t{0});
    const auto find = [&part](std::size_t i) {
        while (part[i] != i) {
            part[i] = part[part[i]];
            i = part[i];
        }
        return i;
    };
    for (std::size_t e = 0; e < pieces.size(); ++e) {
        if (alive[e]) {
            const std::size_t a = find(pieces[e].a);
            const std::size_t b = find(pieces[e].b);
            part[std::max(a, b)] = std::min(a, b);
        }
    }
    for (std::size_t n = 0; n < nodeCount; ++n) {
        part[n] = find(n);
    }
    return part;
}

// Hangs each outer boundary in `holes` (with its part) in the smallest face of another part
// that holds its first vertex.
void PlaceHoles(std::vector<RegionFace>& faces, const std::vector<std::size_t>& faceParts,
                std::vector<PlanLoop>& holes, const std::vector<std::size_t>& holeParts) {
    if (faces.empty() || holes.empty()) {
        return;
    }
    std::vector<LoopBox> boxes;
    std::vector<double> areas;  // of the outlines, before any hole is taken off
    boxes.reserve(faces.size());
    areas.reserve(faces.size());
    for (const RegionFace& f : faces) {
        boxes.push_back(BoxOf(f.outer));
        areas.push_back(SignedArea(f.outer));
    }
    const BoxGrid grid(std::move(boxes));
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const PlanVertex& p = holes[i].vertices.front();
        LoopBox at;
        at.minX = at.maxX = p.x;
        at.minY = at.maxY = p.y;
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::size_t best = kNone;
        for (std::size_t f : grid.Query(at)) {
            if (faceParts[f] != holeParts[i] && (best == kNone || areas[f] < areas[best]) &&
                Contains(faces[f].outer, p.x, p.y)) {
                best = f;
            }
        }
        if (best != kNone) {
            faces[best].area += SignedArea(holes[i]);
            faces[best].holes.push_back(std::move(holes[i]));
        }
    }
}

}  // namespace

std::vector<std::size_t> DanglingEnds(std::size_t nodeCount,
                                      const std::vector<RegionPiece>& pieces) {
    std::vector<std::size_t> degree(nodeCount, 0);
    for (const RegionPiece& p : pieces) {
        ++degree[p.a];
        ++degree[p.b];
    }
    std::vector<std::size_t> ends;
    for (std::size_t n = 0; n < nodeCount; ++n) {
        if (degree[n] == 1) {
            ends.push_back(n);
        }
    }
    return ends;
}

RegionFaceSet FacesOf(const std::vector<SnappedPoints::Node>& nodes,
                      const std::vector<RegionPiece>& pieces, double tolerance) {
    RegionFaceSet set;
    std::vector<bool> alive(pieces.size(), true);
    Rotation rotation;
    Walks walks;
    // Taking out a piece with one face on both sides leaves no new hanging piece, but the walks
    // change: walk again until every piece has two faces.
    for (;;) {
        set.dangling += PruneHanging(nodes.size(), pieces, alive);
        rotation = RotationOf(nodes, pieces, alive, 2.0 * tolerance);
        walks = WalkFaces(rotation, pieces, alive);
        std::size_t cut = 0;
        for (std::size_t e = 0; e < pieces.size(); ++e) {
            if (alive[e] && walks.walkOf[2 * e] == walks.walkOf[2 * e + 1]) {
                alive[e] = false;
                ++cut;
            }
        }
        if (cut == 0) {
            break;
        }
        set.dangling += cut;
    }
    const std::vector<std::size_t> part = PartsOf(nodes.size(), pieces, alive);
    std::vector<std::size_t> faceParts, holeParts;
    std::vector<PlanLoop> holes;
    for (const std::vector<std::size_t>& walk : walks.walks) {
        PlanLoop loop = LoopOf(nodes, pieces, walk);
        const double area = SignedArea(loop);
        const std::size_t p = part[HalfOf(pieces, walk.front()).from];
        if (area > 0.0) {
            set.faces.push_back({std::move(loop), {}, area});
            faceParts.push_back(p);
        } else {
            holes.push_back(std::move(loop));
            holeParts.push_back(p);
        }
    }
    PlaceHoles(set.faces, faceParts, holes, holeParts);
    for (RegionFace& f : set.faces) {
        std::sort(f.holes.begin(), f.holes.end(), [](const PlanLoop& a, const PlanLoop& b) {
            return std::tie(a.vertices[0].x, a.vertices[0].y) <
                   std::tie(b.vertices[0].x, b.vertices[0].y);
        });
    }
    std::sort(set.faces.begin(), set.faces.end(), [](const RegionFace& a, const RegionFace& b) {
        return std::tie(a.outer.vertices[0].x, a.outer.vertices[0].y, a.area) <
               std::tie(b.outer.vertices[0].x, b.outer.vertices[0].y, b.area);
    });
    return set;
}

}  // namespace tamo::tool
