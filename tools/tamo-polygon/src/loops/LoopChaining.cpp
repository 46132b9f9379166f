#include "loops/LoopChaining.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

namespace tamo::tool {

namespace {

ChainEdge Reversed(const ChainEdge& s) {
    return {s.x1, s.y1, s.x0, s.y0, -s.bulge};
}

}  // namespace

std::size_t LoopChainer::CellHash::operator()(const CellKey& k) const {
    std::uint64_t h = k.layer * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.ix) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(k.iy) + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

void LoopChainer::Add(const ChainEdge& edge, const std::string& layer, std::string name) {
    const auto [where, added] = m_layerIndex.emplace(layer, m_layerNames.size());
    if (added) {
        m_layerNames.push_back(layer);
    }
    m_edges.push_back({edge, where->second, std::move(name)});
}

// The cell of a coordinate in a grid of the join tolerance; clamped, so that a tolerance far
// below the coordinates' size still gives an index (neighbouring ends then share the outermost
// cells, which costs time, not answers).
std::int64_t LoopChainer::Cell(double v) const {
    const double k = std::floor(v / m_tolerance);
    return static_cast<std::int64_t>(std::clamp(k, -4e18, 4e18));
}

// Edge ends as (edge index << 1 | end): 0 its start, 1 its end.
void LoopChainer::IndexEnd(std::size_t i, int end) {
    const ChainEdge& s = m_edges[i].edge;
    const double x = end ? s.x1 : s.x0;
    const double y = end ? s.y1 : s.y0;
    m_cells[{m_edges[i].layer, Cell(x), Cell(y)}].push_back(i << 1 | end);
}

// The earliest unused edge on `layer` with an end within the tolerance of (x, y), and which end;
// none when there is none.
std::optional<std::size_t> LoopChainer::Match(std::size_t layer, double x, double y,
                                              const std::vector<bool>& used) const {
    std::optional<std::size_t> best;
    const std::int64_t cx = Cell(x);
    const std::int64_t cy = Cell(y);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const auto found = m_cells.find({layer, cx + dx, cy + dy});
            if (found == m_cells.end()) {
                continue;
            }
            for (const std::size_t key : found->second) {
                const std::size_t i = key >> 1;
                if (used[i] || (best && key >= *best)) {
                    continue;
                }
                const ChainEdge& s = m_edges[i].edge;
                const double ex = (key & 1) ? s.x1 : s.x0;
                const double ey = (key & 1) ? s.y1 : s.y0;
                if (std::hypot(ex - x, ey - y) <= m_tolerance) {
                    best = key;
                }
            }
        }
    }
    return best;
}

NamedLoop LoopChainer::ChainFrom(std::size_t seed, std::vector<bool>& used) const {
    used[seed] = true;
    const std::size_t layer = m_edges[seed].layer;
    std::deque<ChainEdge> chain{m_edges[seed].edge};
    const auto closes = [&] {
        return chain.size() >= 2 && std::hypot(chain.back().x1 - chain.front().x0,
                                               chain.back().y1 - chain.front().y0) <= m_tolerance;
    };
    bool closed = false;
    while (!(closed = closes())) {
        const auto key = Match(layer, chain.back().x1, chain.back().y1, used);
        if (!key) {
            break;
        }
        used[*key >> 1] = true;
        const ChainEdge& s = m_edges[*key >> 1].edge;
        chain.push_back((*key & 1) ? Reversed(s) : s);
    }
    while (!closed) {
        const auto key = Match(layer, chain.front().x0, chain.front().y0, used);
        if (!key) {
            break;
        }
        used[*key >> 1] = true;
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
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        IndexEnd(i, 0);
        IndexEnd(i, 1);
    }
    std::vector<bool> used(m_edges.size(), false);
    for (std::size_t seed = 0; seed < m_edges.size(); ++seed) {
        if (!used[seed]) {
            take(ChainFrom(seed, used));
        }
    }
    m_edges.clear();
    m_cells.clear();
}

}  // namespace tamo::tool
