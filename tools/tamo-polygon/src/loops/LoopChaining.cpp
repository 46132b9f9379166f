#include "loops/LoopChaining.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace tamo::tool {

namespace {

ChainEdge Reversed(const ChainEdge& s) {
    return {s.x1, s.y1, s.x0, s.y0, -s.bulge};
}

}  // namespace

std::string PolygonName(const NamedLoop& loop) {
    return loop.layer + " #" + loop.name;
}

void LoopChainer::Add(const ChainEdge& edge, const std::string& layer, std::string name) {
    const auto [where, added] = m_layerIndex.emplace(layer, m_layerNames.size());
    if (added) {
        m_layerNames.push_back(layer);
    }
    m_edges.push_back({edge, where->second, std::move(name)});
}

// The earliest unused edge on `layer` with an end within the tolerance of (x, y), as its end's
// key (edge index << 1 | end: 0 its start, 1 its end); none when there is none.
std::optional<std::size_t> LoopChainer::Match(std::size_t layer, double x, double y) const {
    return m_ends[layer].Earliest(x, y, m_tolerance);
}

void LoopChainer::Use(std::size_t edge) {
    m_used[edge] = true;
    ChainEndIndex& ends = m_ends[m_edges[edge].layer];
    ends.Remove(edge << 1);
    ends.Remove(edge << 1 | 1);
}

NamedLoop LoopChainer::ChainFrom(std::size_t seed) {
    Use(seed);
    const std::size_t layer = m_edges[seed].layer;
    std::deque<ChainEdge> chain{m_edges[seed].edge};
    const auto closes = [&] {
        return chain.size() >= 2 && std::hypot(chain.back().x1 - chain.front().x0,
                                               chain.back().y1 - chain.front().y0) <= m_tolerance;
    };
    bool closed = false;
    while (!(closed = closes())) {
        const auto key = Match(layer, chain.back().x1, chain.back().y1);
        if (!key) {
            break;
        }
        Use(*key >> 1);
        const ChainEdge& s = m_edges[*key >> 1].edge;
        chain.push_back((*key & 1) ? Reversed(s) : s);
    }
    while (!closed) {
        const auto key = Match(layer, chain.front().x0, chain.front().y0);
        if (!key) {
            break;
        }
        Use(*key >> 1);
        const ChainEdge& s = m_edges[*key >> 1].edge;
        chain.push_front((*key & 1) ? s : Reversed(s));
        closed = closes();
    }
    NamedLoop named;
    named.loop.closed = closed;
    for (const ChainEdge& s : chain) {
        named.loop.vertices.push_back({s.x0, s.y0, s.bulge});
    }
    if (!closed) {
        named.loop.vertices.push_back({chain.back().x1, chain.back().y1, 0.0});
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
    m_used.clear();
    m_ends.clear();
}

}  // namespace tamo::tool
