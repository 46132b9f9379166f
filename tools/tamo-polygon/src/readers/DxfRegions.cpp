#include "readers/DxfRegions.h"

#include <sstream>
#include <utility>

#include "text/Text.h"

namespace tamo::tool::dxf {

namespace {

RegionOptions OptionsOf(double snapTolerance, double gap) {
    RegionOptions options;
    options.snapTolerance = snapTolerance;
    options.gap = gap;
    return options;
}

}  // namespace

RegionReading::RegionReading(std::string source, double snapTolerance, double gap)
    : m_source(std::move(source)), m_builder(OptionsOf(snapTolerance, gap)), m_gap(gap) {}

void RegionReading::Add(const ChainEdge& edge, const Placement& at) {
    m_builder.Add(edge, at.layer,
                  m_source + ":" + std::to_string(at.line) + ": entity #" + PrintableText(at.name));
    ++m_added;
}

void RegionReading::AddLoop(const PlanLoop& loop, const Placement& at) {
    const std::vector<PlanVertex>& v = loop.vertices;
    const std::size_t edges = loop.closed ? v.size() : v.size() - 1;
    for (std::size_t i = 0; i < edges && v.size() >= 2; ++i) {
        const PlanVertex& a = v[i];
        const PlanVertex& b = v[(i + 1) % v.size()];
        Add({a.x, a.y, b.x, b.y, a.bulge}, at);
    }
}

std::string RegionReading::Build(const PolygonVisitor& take) {
    if (m_added == 0) {
        return "";
    }
    const RegionStats stats = m_builder.Build(take);
    std::string text;
    if (stats.dangling > 0) {
        text = std::to_string(stats.dangling) +
               (stats.dangling == 1 ? " piece of linework bounds" : " pieces of linework bound") +
               " no region (strokes standing alone, stubs past a corner, lines hanging off a "
               "loop)";
    }
    if (stats.bridges > 0) {
        std::ostringstream gap;
        gap << m_gap;
        text += (text.empty() ? "" : "; ") + std::to_string(stats.bridges) +
                (stats.bridges == 1 ? " gap" : " gaps") + " up to " + gap.str() + " mm bridged";
    }
    return text;
}

}  // namespace tamo::tool::dxf
