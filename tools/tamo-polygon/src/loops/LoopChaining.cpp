/*
 * Joins loose edges end to end into open or closed loops, one layer at a time. Edges and
 * multi-edge pieces are first stored as entries; chaining then indexes both ends of each entry by
 * layer, takes unused entries as seeds in the order added, and extends each seed at its end, then
 * at its start. Only the two outer points of an entry are matched, and a piece's inner edges come
 * back when the vertices are written out.
 */
#include "loops/LoopChaining.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "TamoMaths/Elementary.h"

namespace tamo::tool {

namespace {

// Walking an arc backwards turns it the other way, so the bulge changes sign as the ends swap; the
// curve itself stays the same.
ChainEdge Reversed(const ChainEdge& s) {
    return {s.x1, s.y1, s.x0, s.y0, -s.bulge};
}

}  // namespace

std::string PolygonName(const NamedLoop& loop) {
    return loop.layer + " #" + loop.name;
}

std::size_t LoopChainer::LayerIndex(const std::string& layer) {
    const auto [where, added] = m_layerIndex.emplace(layer, m_layerNames.size());
    if (added) {
        m_layerNames.push_back(layer);
    }
    return where->second;
}

void LoopChainer::Add(const ChainEdge& edge, const std::string& layer, std::string name) {
    m_edges.push_back({edge, LayerIndex(layer), std::move(name)});
}

void LoopChainer::AddPiece(std::vector<ChainEdge> edges, const std::string& layer,
                           std::string name) {
    if (edges.empty()) {
        return;
    }
    if (edges.size() == 1) {
        Add(edges.front(), layer, std::move(name));
        return;
    }
    // The span only carries the piece's outer ends for matching; its bulge of 0 is not used, since
    // the vertices come from the stored edges. The piece index is taken before the push, so it is
    // the slot the edges then fill.
    const ChainEdge span{edges.front().x0, edges.front().y0, edges.back().x1, edges.back().y1, 0.0};
    m_edges.push_back({span, LayerIndex(layer), std::move(name), m_pieces.size()});
    m_pieces.push_back(std::move(edges));
}

std::size_t LoopChainer::EdgeCount(const Link& link) const {
    const std::size_t piece = m_edges[link.entry].piece;
    return piece == kSingle ? 1 : m_pieces[piece].size();
}

// Each edge gives only its start vertex, as its end is the next edge's start. A reversed piece is
// walked from the back with each edge turned: A to B, B to C gives C, then B.
void LoopChainer::AppendVertices(const Link& link, PlanLoop& loop) const {
    const Pending& entry = m_edges[link.entry];
    const auto append = [&loop, &link](const ChainEdge& edge) {
        const ChainEdge s = link.reversed ? Reversed(edge) : edge;
        loop.vertices.push_back({s.x0, s.y0, s.bulge});
    };
    if (entry.piece == kSingle) {
        append(entry.edge);
    } else if (link.reversed) {
        const auto& edges = m_pieces[entry.piece];
        std::for_each(edges.rbegin(), edges.rend(), append);
    } else {
        const auto& edges = m_pieces[entry.piece];
        std::for_each(edges.begin(), edges.end(), append);
    }
}

// The earliest unused edge on `layer` with an end within the tolerance of (x, y), as its end's
// key (edge index << 1 | end: 0 its start, 1 its end); none when there is none.
std::optional<std::size_t> LoopChainer::Match(std::size_t layer, double x, double y) const {
    return m_ends[layer].Earliest(x, y, m_tolerance);
}

// Both end keys go, so an entry can't be matched again, not even by its own other end. Entry 5 has
// keys 10 and 11.
void LoopChainer::Use(std::size_t edge) {
    m_used[edge] = true;
    ChainEndIndex& ends = m_ends[m_edges[edge].layer];
    ends.Remove(edge << 1);
    ends.Remove(edge << 1 | 1);
}

NamedLoop LoopChainer::ChainFrom(std::size_t seed) {
    Use(seed);
    const std::size_t layer = m_edges[seed].layer;
    std::deque<Link> chain{{seed, false}};
    std::size_t edges = EdgeCount(chain.front());
    // The chain's ends, where the next entry must meet it.
    const ChainEdge& first = m_edges[seed].edge;
    double startX = first.x0, startY = first.y0, endX = first.x1, endY = first.y1;
    // Counting edges, not entries, lets a single piece whose ends meet close by itself, while a
    // lone edge shorter than the tolerance stays open.
    const auto closes = [&] {
        return edges >= 2 && maths::Elementary::Hypot(endX - startX, endY - startY) <= m_tolerance;
    };
    bool closed = false;
    while (!(closed = closes())) {
        const auto key = Match(layer, endX, endY);
        if (!key) {
            break;
        }
        Use(*key >> 1);
        const ChainEdge& s = m_edges[*key >> 1].edge;
        chain.push_back({*key >> 1, (*key & 1) != 0});
        edges += EdgeCount(chain.back());
        endX = (*key & 1) ? s.x0 : s.x1;
        endY = (*key & 1) ? s.y0 : s.y1;
    }
    while (!closed) {
        const auto key = Match(layer, startX, startY);
        if (!key) {
            break;
        }
        Use(*key >> 1);
        const ChainEdge& s = m_edges[*key >> 1].edge;
        // The reverse of the rule at the chain's end: here an entry that matched by its own end
        // already runs into the chain and goes in as drawn.
        chain.push_front({*key >> 1, (*key & 1) == 0});
        edges += EdgeCount(chain.front());
        startX = (*key & 1) ? s.x0 : s.x1;
        startY = (*key & 1) ? s.y0 : s.y1;
        closed = closes();
    }
    NamedLoop named;
    named.loop.closed = closed;
    for (const Link& link : chain) {
        AppendVertices(link, named.loop);
    }
    // A closed loop needs no last vertex, because its final edge runs back to the first one.
    if (!closed) {
        named.loop.vertices.push_back({endX, endY, 0.0});
    }
    named.layer = m_layerNames[layer];
    named.name = m_edges[seed].name;
    return named;
}

void LoopChainer::Chain(const NamedLoopSink& take) {
    std::vector<std::vector<ChainEndIndex::End>> ends(m_layerNames.size());
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const ChainEdge& s = m_edges[i].edge;
        ends[m_edges[i].layer].push_back({s.x0, s.y0, i << 1});
        ends[m_edges[i].layer].push_back({s.x1, s.y1, i << 1 | 1});
    }
    for (auto& layerEnds : ends) {
        m_ends.emplace_back(std::move(layerEnds));
    }
    m_used.assign(m_edges.size(), false);
    for (std::size_t seed = 0; seed < m_edges.size(); ++seed) {
        if (!m_used[seed]) {
            take(ChainFrom(seed));
        }
    }
    m_edges.clear();
    m_pieces.clear();
    m_used.clear();
    m_ends.clear();
}

}  // namespace tamo::tool
