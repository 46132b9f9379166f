#include "readers/DxfReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loops/LoopChaining.h"
#include "loops/LoopNesting.h"
#include "readers/DxfBlocks.h"
#include "readers/DxfEntities.h"
#include "readers/DxfGroups.h"
#include "readers/DxfHeader.h"
#include "readers/LengthUnits.h"
#include "text/Text.h"

namespace tamo::tool {

namespace {

using dxf::BlockTable;
using dxf::DecodeContext;
using dxf::Group;
using dxf::GroupReader;
using dxf::Placement;
using dxf::RawEntity;
using dxf::Shape;
using dxf::Shown;
using dxf::Transform;
using dxf::Trimmed;

// The drawing read section by section: the header's units, the blocks kept to be inserted, the
// entities decoded and placed in the drawing in millimetres, their polylines handed on at once,
// their lines and arcs chained once the drawing is read, and with nesting every closed loop
// grouped at the end.
class Reader {
public:
    Reader(std::istream& in, const std::string& source, const std::string& head,
           const DxfOptions& options, const DxfPolygonVisitor& visit, const NoteSink& note)
        : m_groups(in, source, head),
          m_context{m_groups, note},
          m_options(options),
          m_visit(visit),
          m_blocks([this](const std::string& layer) { return Selected(layer); }),
          m_place([this](const Shape& shape, const Placement& at) { PlaceShape(shape, at); }),
          m_chainer(options.joinTolerance) {}

    std::size_t Run() {
        if (!(m_options.joinTolerance > 0.0) || !std::isfinite(m_options.joinTolerance)) {
            throw InputError(m_groups.Source() + ": the join tolerance must be finite and > 0");
        }
        // Until a header says otherwise (a drawing may have none): the caller's units, or mm.
        m_unit = dxf::MillimetresPerUnit(m_groups, m_header, m_options.units);
        Group group;
        bool ended = false;
        while (m_groups.Next(group)) {
            if (group.code == 999) {
                continue;
            }
            if (group.code != 0) {
                m_groups.Fail(group.line, "expected a group 0 (SECTION or EOF), not group " +
                                              std::to_string(group.code));
            }
            const std::string word = Trimmed(group.value);
            if (word == "EOF") {
                ended = true;
                break;
            }
            if (word != "SECTION") {
                m_groups.Fail(group.line, "expected SECTION or EOF, not " + Shown(group.value));
            }
            Section(group.line);
        }
        if (!ended) {
            m_groups.Fail(m_groups.Line(), "truncated: the drawing ends without EOF");
        }
        for (const std::string& said :
             {dxf::UnitsNote(m_header, m_options.units), m_groups.TextNote()}) {
            if (!said.empty()) {
                m_context.Note(said);
            }
        }
        if (m_blocks.CutAName()) {
            m_context.Note("names longer than " + std::to_string(kMaxDxfNameBytes) +
                           " bytes of handles cut, ending in \"...\"");
        }
        m_chainer.Chain([this](NamedLoop&& loop) {
            if (m_options.nest && loop.loop.closed) {
                m_nesting.push_back(std::move(loop));
            } else {
                Visit(std::move(loop), {});
            }
        });
        NestLoops(m_nesting, [this](NamedLoop&& outline, std::vector<PlanLoop>&& holes) {
            Visit(std::move(outline), std::move(holes));
        });
        return m_visited;
    }

private:
    void Section(std::size_t line) {
        Group group;
        if (!m_groups.Next(group)) {
            m_groups.Fail(line, "truncated: SECTION without its name");
        }
        if (group.code != 2) {
            m_groups.Fail(group.line, "expected the section's name (group 2)");
        }
        const std::string name = Trimmed(group.value);
        if (name == "HEADER") {
            Header(line);
        } else if (name == "BLOCKS") {
            m_blocks.ReadSection(m_groups, line,
                                 [this, line](const Group& first, std::vector<Shape>& shapes) {
                                     Entity(first, line, &shapes);
                                 });
        } else if (name == "ENTITIES") {
            Entities(line);
        } else {
            SkipSection(line);
        }
    }

    void SkipSection(std::size_t line) {
        Group group;
        do {
            m_groups.NextInSection(group, line);
        } while (!dxf::IsSectionEnd(group));
    }

    void Header(std::size_t line) {
        m_header = dxf::ReadHeader(m_groups, line);
        m_groups.SettleText(m_header.acadver, m_header.dwgcodepage);
        m_unit = dxf::MillimetresPerUnit(m_groups, m_header, m_options.units);
    }

    void Entities(std::size_t line) {
        Group group;
        while (true) {
            m_groups.NextInSection(group, line);
            if (dxf::IsSectionEnd(group)) {
                return;
            }
            if (group.code != 0) {
                m_groups.Fail(group.line, "expected an entity (group 0), not group " +
                                              std::to_string(group.code));
            }
            Entity(group, line, nullptr);
        }
    }

    // Reads the entity that `first` starts and turns it into a shape: into `block` when reading
    // a block, else at once into the drawing.
    void Entity(const Group& first, std::size_t sectionLine, std::vector<Shape>* block) {
        const RawEntity entity = m_groups.ReadEntity(first, sectionLine);
        std::optional<Shape> shape = entity.type == "INSERT"
                                         ? dxf::DecodeInsert(m_context, entity, sectionLine)
                                         : dxf::DecodeCurve(m_context, entity, sectionLine);
        if (!shape) {
            return;
        }
        // Paper space (group 67 = 1) holds sheets and title blocks, not the plan.
        const bool paperSpace =
            std::any_of(entity.groups.begin(), entity.groups.end(),
                        [](const Group& g) { return g.code == 67 && Trimmed(g.value) == "1"; });
        if (paperSpace) {
            m_context.Skip(entity, "in paper space");
            return;
        }
        shape->handle = dxf::HandleOf(entity);
        shape->layer = dxf::LayerOf(entity);
        shape->line = entity.line;
        if (block) {
            CountKept(shape->kind == Shape::Kind::kLoop ? shape->loop.vertices.size() : 1, entity);
            block->push_back(std::move(*shape));
        } else {
            m_blocks.Place(m_groups, *shape, m_place);
        }
    }

    void CountKept(std::size_t count, const RawEntity& entity) {
        m_kept += count;
        if (m_kept > kMaxDxfKept) {
            dxf::FailAt(m_groups, entity, entity.line,
                        "more than " + std::to_string(kMaxDxfKept) + " vertices and segments held");
        }
    }

    // A shape where it lands: a segment kept for chaining, a loop handed on (or kept).
    void PlaceShape(const Shape& shape, const Placement& at) {
        const bool mirrors = at.to.Mirrors();
        if (shape.kind == Shape::Kind::kSegment) {
            ChainEdge edge;
            World(at.to, shape.segment.x0, shape.segment.y0, edge.x0, edge.y0, at);
            World(at.to, shape.segment.x1, shape.segment.y1, edge.x1, edge.y1, at);
            edge.bulge = mirrors ? -shape.segment.bulge : shape.segment.bulge;
            if (++m_kept > kMaxDxfKept) {
                dxf::FailAtShape(
                    m_groups, at.line, shape,
                    "more than " + std::to_string(kMaxDxfKept) + " vertices and segments held");
            }
            m_chainer.Add(edge, at.layer, at.name);
            return;
        }
        NamedLoop piece;
        piece.loop.closed = shape.loop.closed;
        piece.loop.vertices.reserve(shape.loop.vertices.size());
        for (const PlanVertex& v : shape.loop.vertices) {
            PlanVertex w;
            World(at.to, v.x, v.y, w.x, w.y, at);
            w.bulge = mirrors ? -v.bulge : v.bulge;
            piece.loop.vertices.push_back(w);
        }
        piece.layer = at.layer;
        piece.name = at.name;
        Hand(std::move(piece), at.line, shape);
    }

    // A point in the drawing's coordinates in millimetres, checked against kMaxCoordinate.
    void World(const Transform& to, double x, double y, double& ox, double& oy,
               const Placement& at) const {
        to.Apply(x, y, ox, oy);
        ox *= m_unit;
        oy *= m_unit;
        if (!(std::fabs(ox) <= kMaxCoordinate) || !(std::fabs(oy) <= kMaxCoordinate)) {
            m_groups.Fail(at.line,
                          "entity #" + PrintableText(at.name) + ": a coordinate beyond ±1e9 mm");
        }
    }

    bool Selected(const std::string& layer) const {
        if (m_options.layers.empty()) {
            return true;
        }
        return std::any_of(
            m_options.layers.begin(), m_options.layers.end(),
            [&](const std::string& pattern) { return LayerMatches(pattern, layer); });
    }

    // Hands a loop on, or keeps it for nesting.
    void Hand(NamedLoop piece, std::size_t line, const Shape& shape) {
        if (m_options.nest && piece.loop.closed) {
            m_keptForNesting += piece.loop.vertices.size();
            if (m_keptForNesting > kMaxDxfKept) {
                dxf::FailAtShape(
                    m_groups, line, shape,
                    "more than " + std::to_string(kMaxDxfKept) + " vertices held for nesting");
            }
            m_nesting.push_back(std::move(piece));
            return;
        }
        Visit(std::move(piece), {});
    }

    void Visit(NamedLoop outline, std::vector<PlanLoop> holes) {
        PlanPolygon polygon;
        polygon.layer = outline.layer;
        polygon.name = outline.layer + " #" + outline.name;
        polygon.loops.push_back(std::move(outline.loop));
        for (PlanLoop& hole : holes) {
            polygon.loops.push_back(std::move(hole));
        }
        ++m_visited;
        m_visit(std::move(polygon));
    }

    GroupReader m_groups;
    DecodeContext m_context;
    const DxfOptions& m_options;
    const DxfPolygonVisitor& m_visit;
    BlockTable m_blocks;
    dxf::PlacedShapeSink m_place;
    dxf::DxfHeader m_header;
    double m_unit = 1.0;
    std::size_t m_kept = 0;
    std::size_t m_keptForNesting = 0;
    LoopChainer m_chainer;
    std::vector<NamedLoop> m_nesting;
    std::size_t m_visited = 0;
};

}  // namespace

DxfKind DetectDxf(const std::string& head) {
    static const std::string kBinary = "AutoCAD Binary DXF";
    if (head.compare(0, kBinary.size(), kBinary) == 0) {
        return DxfKind::kBinary;
    }
    std::size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < head.size() &&
           (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) {
        ++i;
    }
    const auto lineEnd = [&](std::size_t from) {
        const auto end = head.find('\n', from);
        return end == std::string::npos ? head.size() : end;
    };
    const std::size_t codeEnd = lineEnd(i);
    std::string code = head.substr(i, codeEnd - i);
    if (!code.empty() && code.back() == '\r') {
        code.pop_back();
    }
    code = Trimmed(code);
    if (codeEnd >= head.size()) {
        return DxfKind::kNone;
    }
    std::string value = head.substr(codeEnd + 1, lineEnd(codeEnd + 1) - codeEnd - 1);
    if (!value.empty() && value.back() == '\r') {
        value.pop_back();
    }
    if (code == "999" || (code == "0" && Trimmed(value) == "SECTION")) {
        return DxfKind::kAscii;
    }
    return DxfKind::kNone;
}

bool LayerMatches(const std::string& pattern, const std::string& layer) {
    // Backtracking over the last `*` only: linear in practice, quadratic at worst.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const auto next = [](const std::string& text, std::size_t i) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        return i + (length == 0 ? 1 : length);
    };
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string::npos, starT = 0;
    while (t < layer.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t = next(layer, t);
        } else if (p < pattern.size() && upper(pattern[p]) == upper(layer[t])) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            p = starP;
            starT = next(layer, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

double DxfUnitInMillimetres(int insunits) {
    const LengthUnit* unit = UnitOfInsunits(insunits);
    return unit ? unit->millimetres : 0.0;
}

std::size_t ForEachDxfPolygon(std::istream& in, const std::string& source,
                              const DxfOptions& options, const DxfPolygonVisitor& visit,
                              const NoteSink& note) {
    std::string head(64, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (DetectDxf(head) == DxfKind::kBinary) {
        throw InputError(source + ": binary DXF is not read; save the drawing as ASCII DXF");
    }
    if (in.bad()) {
        throw InputError(source + ": cannot read");
    }
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        head.erase(0, 3);
    }
    // The reader holds a 64 KiB buffer: on the heap, not the caller's stack.
    auto reader = std::make_unique<Reader>(in, source, head, options, visit, note);
    return reader->Run();
}

}  // namespace tamo::tool
