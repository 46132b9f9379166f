#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "loops/ChainEndIndex.h"
#include "model/PlanPolygon.h"

// Loops from loose edges: a drawing's lines and arcs joined end to end, whatever format they
// were read from.
namespace tamo::tool {

// One edge as drawn: from (x0, y0) to (x1, y1), straight or bent by `bulge` (the plan's
// convention), in the loops' length unit.
struct ChainEdge {
    double x0, y0, x1, y1, bulge;
};

// A loop made of a drawing's pieces, with the layer it is on and the name of its first piece.
struct NamedLoop {
    PlanLoop loop;
    std::string layer;
    std::string name;
};

using NamedLoopSink = std::function<void(NamedLoop&&)>;

// Collects edges and chains them into loops: per layer, in the order added, each edge not yet
// used starts a chain in its own direction; the chain grows at its end, then at its start, each
// time by the earliest edge (in the order added) with an end within the join tolerance, turned
// round where needed; it is closed when its ends meet within the tolerance (two edges at least).
// A piece of several edges (a curve fitted with arcs) takes part as one edge would, by its two
// ends only, and goes into the chain whole, turned round whole where needed.
// Holds every edge until Chain: its memory is the caller's to bound.
class LoopChainer {
public:
    // `joinTolerance`: finite and > 0, in the edges' unit.
    explicit LoopChainer(double joinTolerance) : m_tolerance(joinTolerance) {}

    // Keeps an edge on `layer`; `name` names the loop it starts, if it starts one.
    void Add(const ChainEdge& edge, const std::string& layer, std::string name);
    // Keeps a piece of edges that follow each other end to end (at least one; its inner
    // vertices join nothing) on `layer`, as Add does an edge.
    void AddPiece(std::vector<ChainEdge> edges, const std::string& layer, std::string name);

    // Hands each chain to `take` as a loop, in the order of its first edge (a closed chain as
    // a closed loop, an open one with its last end as a vertex of its own), and forgets the
    // edges.
    void Chain(const NamedLoopSink& take);

private:
    static constexpr std::size_t kSingle = static_cast<std::size_t>(-1);
    struct Pending {
        ChainEdge edge;     // for a piece, from its start to its end (its bulge unused)
        std::size_t layer;  // index into m_layerNames
        std::string name;
        std::size_t piece = kSingle;  // index into m_pieces, or kSingle for a single edge
    };
    // An entry of a chain: an edge or a piece, as added or turned round.
    struct Link {
        std::size_t entry;
        bool reversed;
    };
    std::size_t LayerIndex(const std::string& layer);
    std::size_t EdgeCount(const Link& link) const;
    void AppendVertices(const Link& link, PlanLoop& loop) const;
    std::optional<std::size_t> Match(std::size_t layer, double x, double y) const;
    void Use(std::size_t edge);
    NamedLoop ChainFrom(std::size_t seed);

    double m_tolerance;
    std::vector<Pending> m_edges;
    std::vector<std::vector<ChainEdge>> m_pieces;
    std::vector<bool> m_used;           // by edge, while chaining
    std::vector<ChainEndIndex> m_ends;  // by layer, while chaining
    std::vector<std::string> m_layerNames;
    std::map<std::string, std::size_t> m_layerIndex;
};

}  // namespace tamo::tool
