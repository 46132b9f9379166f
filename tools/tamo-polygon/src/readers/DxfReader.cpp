/*
 * Turns an ASCII DXF stream into polygons in millimetres. ForEachDxfPolygon takes the first bytes,
 * refuses the binary form and gives the rest to a Reader, whose Run walks the sections in file
 * order. Entity decodes each entity and either stores it in a block or sends it through the block
 * table to PlaceShape, which moves it into the drawing and splits the work by kind of shape. Loops
 * can go to the visitor at once, while edges wait in the chainer or the region arrangement, and
 * closed loops wait in a list when nesting is on. The unit must therefore be settled before the
 * first shape is placed, and the held geometry is handed on only after EOF.
 */
#include "readers/DxfReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "loops/CurveFitting.h"
#include "loops/LoopChaining.h"
#include "loops/LoopNesting.h"
#include "loops/MarkedNesting.h"
#include "readers/DxfBlocks.h"
#include "readers/DxfCurves.h"
#include "readers/DxfEntities.h"
#include "readers/DxfFlat.h"
#include "readers/DxfGroups.h"
#include "readers/DxfHatch.h"
#include "readers/DxfHatchSources.h"
#include "readers/DxfHeader.h"
#include "readers/DxfRegions.h"
#include "readers/DxfSkipNotes.h"
#include "readers/DxfTables.h"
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
    // Options and visitor are held by reference, so both must outlive the reader. The callbacks
    // capture this, so a Reader must stay where it was built. The one given to m_skips uses
    // m_context, which is constructed later, so it may run only once construction is over.
    Reader(std::istream& in, const std::string& source, const std::string& head,
           const DxfOptions& options, const DxfPolygonVisitor& visit, const NoteSink& note)
        : m_groups(in, source, head),
          m_skips([this](MessageCode code, const std::string& text, const std::string& place) {
              m_context.Note(code, text, place);
          }),
          m_context{m_groups, note, m_skips, 0, options.flatten},
          m_options(options),
          m_visit(visit),
          m_blocks([this](const std::string& layer) { return Selected(layer); }, m_skips),
          m_place([this](const Shape& shape, const Placement& at) { PlaceShape(shape, at); }),
          m_chainer(options.joinTolerance) {}

    // Checks the options, reads to EOF, gives the notes for the whole drawing, then hands on what
    // was held: chains first, then regions, then nested loops. That order fixes the order of the
    // polygons the caller sees.
    std::size_t Run() {
        // Written as a negated comparison so that NaN, which fails every comparison, is refused
        // along with zero and negative values; isfinite then catches infinity.
        if (!(m_options.joinTolerance > 0.0) || !std::isfinite(m_options.joinTolerance)) {
            throw InputError(m_groups.Source() + ": the join tolerance must be finite and > 0");
        }
        if (!(m_options.curveTolerance > 0.0) || !std::isfinite(m_options.curveTolerance)) {
            throw InputError(m_groups.Source() + ": the curve tolerance must be finite and > 0");
        }
        if (!(m_options.gap >= 0.0) || !std::isfinite(m_options.gap)) {
            throw InputError(m_groups.Source() + ": the gap must be finite and >= 0");
        }
        if (m_options.seen.begin) {
            m_options.seen.begin();
        }
        // Until a header says otherwise (a drawing may have none): the caller's units, or mm.
        m_unit = dxf::MillimetresPerUnit(m_groups, m_header, m_options.units);
        Group group;
        bool ended = false;
        while (m_groups.Next(group)) {
            // Comments may stand between sections, where otherwise only a group 0 is accepted.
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
        // Running out of groups is not a normal end. Only the word EOF sets the flag, so a file
        // cut off neatly between two sections is still reported as truncated.
        if (!ended) {
            m_groups.Fail(m_groups.Line(), "truncated: the drawing ends without EOF");
        }
        if (const std::string units = dxf::UnitsNote(m_header, m_options.units); !units.empty()) {
            m_context.Note(MessageCode::kDrawingUnits, units);
        }
        if (const std::string text = m_groups.TextNote(); !text.empty()) {
            m_context.Note(MessageCode::kTextEncoding, text);
        }
        dxf::NoteFlatReading(m_context, m_flat);
        if (const std::size_t twice = m_hatchSources.Count(); twice > 0) {
            m_context.Note(MessageCode::kHatchBoundaryTwice,
                           std::to_string(twice) +
                               (twice == 1 ? " hatch boundary also drawn as its own entity"
                                           : " hatch boundaries also drawn as their own entities") +
                               " (kept both)");
        }
        if (m_blocks.CutAName()) {
            m_context.Note(MessageCode::kNamesCut, "names longer than " +
                                                       std::to_string(kMaxDxfNameBytes) +
                                                       " bytes of handles cut, ending in \"...\"");
        }
        NoteFittedCurves();
        m_skips.Finish();
        // Closed chains join the nesting list directly instead of through Hand: their edges were
        // already counted in m_kept when they were placed. With regions on, edges go to the
        // arrangement instead, so nothing is chained here.
        m_chainer.Chain([this](NamedLoop&& loop) {
            if (m_options.nest && loop.loop.closed) {
                m_nesting.push_back(std::move(loop));
            } else {
                Visit(std::move(loop), {});
            }
        });
        // The arrangement exists only if regions are on and some linework was placed. Its faces
        // already carry their holes, so they skip Visit and must be counted here.
        if (m_regions) {
            const std::string text = m_regions->Build([this](PlanPolygon&& face) {
                ++m_visited;
                m_visit(std::move(face));
            });
            if (!text.empty()) {
                m_context.Note(MessageCode::kDanglingEdges, text);
            }
        }
        // Comes last because containment can be judged only when every closed loop is known, those
        // from chains included. Without nest the list is empty.
        NestLoops(
            m_nesting, m_options.joinTolerance,
            [this](NamedLoop&& outline, std::vector<PlanLoop>&& holes) {
                Visit(std::move(outline), std::move(holes));
            },
            [this](const Note& note) { m_context.Note(note.code, note.text, note.place); });
        return m_visited;
    }

private:
    // Reads the section's name and passes on the line of its SECTION group, which the section
    // readers take along with the groups. Each of them consumes the section's end, so Run
    // continues at the next group 0.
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
            // Shapes decoded here are stored in the block's list and draw nothing yet; they reach
            // PlaceShape only when an INSERT places the block.
            m_blocks.ReadSection(m_groups, line,
                                 [this, line](const Group& first, std::vector<Shape>& shapes) {
                                     Entity(first, line, &shapes);
                                 });
        } else if (name == "ENTITIES") {
            Entities(line);
        } else if (name == "TABLES" && m_options.seen.layer) {
            dxf::ReadLayerTable(m_groups, line, m_options.seen.layer);
        } else {
            // Also takes TABLES when no layer callback is set, and any section name not handled
            // above.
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
        // The order matters: the header's version and code page settle how text is decoded before
        // later sections bring layer and block names, and the unit is worked out again because Run
        // set it before any header was read.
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
        // Paper space (group 67 = 1) holds sheets and title blocks, not the plan; its entities
        // are decoded all the same, to read on through their vertices and attributes.
        const bool paperSpace =
            std::any_of(entity.groups.begin(), entity.groups.end(),
                        [](const Group& g) { return g.code == 67 && Trimmed(g.value) == "1"; });
        // Decoding reports a skip only through the context's counter, so the value before it is
        // kept and compared afterwards to tell the caller whether this entity was skipped.
        const std::size_t skippedBefore = m_context.skipped;
        m_skips.BeginEntity(paperSpace);
        std::optional<Shape> shape = entity.type == "INSERT"
                                         ? dxf::DecodeInsert(m_context, entity, sectionLine)
                                         : dxf::DecodeCurve(m_context, entity, sectionLine);
        m_skips.EndEntity(entity, shape.has_value());
        const std::string layer = dxf::LayerOf(entity);
        // Only entities of the ENTITIES section are told, since block is null just there. The call
        // comes before the early return below, so entities that failed to decode or lie in paper
        // space are told too.
        if (!block && m_options.seen.entity) {
            // A shape in paper space is skipped too, though its note is one summary at the end.
            const bool skipped = m_context.skipped != skippedBefore || (paperSpace && shape);
            m_options.seen.entity({entity.type, layer, paperSpace, skipped});
        }
        if (!shape || paperSpace) {
            return;
        }
        shape->handle = dxf::HandleOf(entity);
        shape->layer = layer;
        shape->line = entity.line;
        if (block) {
            // Charges a block's shape by its size, so a polyline of 100 vertices adds 100 and a
            // single segment adds 1. Without this a file could fill memory with blocks alone,
            // before any is placed.
            CountKept(shape->kind == Shape::Kind::kLoop       ? shape->loop.vertices.size()
                      : shape->kind == Shape::Kind::kSegments ? shape->segments.size()
                      : shape->kind == Shape::Kind::kCurve    ? dxf::CurveSize(*shape)
                      : shape->kind == Shape::Kind::kHatch    ? shape->hatch.EdgeCount()
                                                              : 1,
                      entity);
            block->push_back(std::move(*shape));
        } else {
            // Goes through the block table even for a plain entity, so layer selection, naming and
            // the expansion of inserts all happen in one place before m_place calls PlaceShape.
            m_blocks.Place(m_groups, *shape, m_place);
        }
    }

    // Adds to the same total as CountKeptAt. The total only grows, so the limit covers stored
    // blocks and placed edges together.
    void CountKept(std::size_t count, const RawEntity& entity) {
        m_kept += count;
        if (m_kept > kMaxDxfKept) {
            dxf::FailAt(m_groups, entity, entity.line,
                        "more than " + std::to_string(kMaxDxfKept) + " vertices and segments held");
        }
    }

    // A shape where it lands: a segment kept for chaining, a loop handed on (or kept), a curve
    // fitted with arcs as one or the other.
    void PlaceShape(const Shape& shape, const Placement& at) {
        // Runs once for each placement, not once for each entity, so a shape in a block counts
        // every time the block is inserted.
        m_flat.Count(shape);
        // Hatches branch off before the handle is recorded below, because only linework may count
        // as the other drawing of a hatch's boundary.
        if (shape.kind == Shape::Kind::kHatch) {
            PlaceHatch(shape, at);
            return;
        }
        m_hatchSources.EntityRead(shape.handle);
        if (shape.kind == Shape::Kind::kCurve) {
            PlaceCurve(shape, at);
            return;
        }
        // Mirroring turns every arc the other way, so a bulge of 0.5 must become -0.5 while the
        // vertices keep their order. Without the change of sign, arcs would bend to the wrong side
        // of their chords.
        const bool mirrors = at.to.Mirrors();
        if (shape.kind == Shape::Kind::kSegment) {
            PlaceSegment(shape.segment, shape, at);
            return;
        }
        if (shape.kind == Shape::Kind::kSegments) {
            for (const dxf::Segment2& segment : shape.segments) {
                PlaceSegment(segment, shape, at);
            }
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
        // Filled areas (SOLID, 3DFACE) are no linework: they stay loops of their own.
        if (m_options.regions && !shape.face) {
            // With regions a loop's edges are held until the end of the drawing instead of being
            // handed on, so they count toward the limit here.
            CountKeptAt(piece.loop.vertices.size(), shape, at);
            Regions().AddLoop(piece.loop, at);
            return;
        }
        Hand(std::move(piece), at.line, shape);
    }

    // The arrangement of the drawing's linework, made at its first curve, when the drawing's
    // unit (for the gap) is known.
    dxf::RegionReading& Regions() {
        // The gap is converted once, when the arrangement is made: a gap of 0.5 in a drawing in
        // metres becomes 500 mm. The join tolerance is in millimetres already and passes
        // unchanged.
        if (!m_regions) {
            m_regions.emplace(m_groups.Source(), m_options.joinTolerance, m_options.gap * m_unit);
        }
        return *m_regions;
    }

    // Counts at placement, on top of what CountKept charged for the block. A block of 100 lines
    // inserted three times costs 100 + 3 x 100 = 400.
    void CountKeptAt(std::size_t count, const Shape& shape, const Placement& at) {
        m_kept += count;
        if (m_kept > kMaxDxfKept) {
            dxf::FailAtShape(
                m_groups, at.line, shape,
                "more than " + std::to_string(kMaxDxfKept) + " vertices and segments held");
        }
    }

    // An edge of its own, kept for chaining.
    void PlaceSegment(const dxf::Segment2& segment, const Shape& shape, const Placement& at) {
        ChainEdge edge;
        World(at.to, segment.x0, segment.y0, edge.x0, edge.y0, at);
        World(at.to, segment.x1, segment.y1, edge.x1, edge.y1, at);
        edge.bulge = at.to.Mirrors() ? -segment.bulge : segment.bulge;
        CountKeptAt(1, shape, at);
        if (m_options.regions) {
            Regions().Add(edge, at);
            return;
        }
        m_chainer.Add(edge, at.layer, at.name);
    }

    // A hatch's paths as loops: each a polygon of its own, or with nest grouped as the hatch's
    // flags say (NestMarkedLoops), handed on at once rather than nested with the drawing's.
    void PlaceHatch(const Shape& shape, const Placement& at) {
        // Composes the placement with the scale to millimetres, so the paths are placed in
        // millimetres, the unit in which both tolerances are given.
        Transform unit;
        unit.a = unit.d = m_unit;
        const std::size_t count = shape.hatch.paths.size();
        const dxf::HatchPlacing how{
            unit.After(at.to), m_options.joinTolerance, m_options.curveTolerance,
            [&](double x, double y) { CheckCoordinate(x, y, at); },
            [&](std::size_t index, const std::string& why) {
                m_context.Note(
                    MessageCode::kSkippedEntity,
                    "boundary path " + std::to_string(index + 1) + ": " + why + ", skipped",
                    "line " + std::to_string(at.line) + ": HATCH #" + PrintableText(at.name));
            }};
        std::vector<NamedLoop> loops;
        std::vector<bool> outlines;
        for (dxf::PlacedHatchPath& path : dxf::PlaceHatchPaths(shape.hatch, how)) {
            const dxf::HatchPath& read = shape.hatch.paths[path.index];
            // The hatch's line and the path's index identify the path, so several inserts of one
            // hatch still count it once.
            m_hatchSources.PathRead(shape.line, path.index, read.sources);
            // Uses the path's place in the hatch, not in the list of results: if the second of
            // three paths is skipped, the others are still named .1 and .3.
            const std::string suffix = count > 1 ? "." + std::to_string(path.index + 1) : "";
            loops.push_back({std::move(path.loop), at.layer, dxf::WithSuffix(at.name, suffix)});
            // Kept in step with loops: entry i tells whether loop i is flagged as an outline,
            // which NestMarkedLoops relies on.
            outlines.push_back(read.IsOutline());
        }
        if (!m_options.nest) {
            for (NamedLoop& loop : loops) {
                Visit(std::move(loop), {});
            }
            return;
        }
        NestMarkedLoops(loops, outlines, m_options.joinTolerance,
                        [this](NamedLoop&& outline, std::vector<PlanLoop>&& holes) {
                            Visit(std::move(outline), std::move(holes));
                        });
    }

    // A curve moved exactly into the drawing in millimetres, then fitted there: closed, a loop
    // like a CIRCLE's; open, a piece for the chainer like an ARC, joining at its ends only.
    void PlaceCurve(const Shape& shape, const Placement& at) {
        // Moving comes before fitting so that the tolerance holds in the finished drawing. Fitted
        // first within 0.01 mm and then enlarged ten times by an insert, the arcs could stray by
        // 0.1 mm.
        const Transform& t = at.to;
        const double u = m_unit;
        const SmoothCurve curve =
            Mapped(*shape.curve, t.a * u, t.b * u, t.c * u, t.d * u, t.tx * u, t.ty * u);
        // No result means the fit was given up as too costly. That skips this curve with a note
        // and reading goes on, unlike a coordinate out of range below, which ends the whole read.
        std::optional<std::vector<PlanVertex>> chain = FitCurve(curve, m_options.curveTolerance);
        if (!chain) {
            m_context.Note(MessageCode::kSkippedEntity,
                           "too large for its tolerance (more work or edges than the fitting "
                           "allows), skipped",
                           "line " + std::to_string(at.line) + ": " + shape.curveType + " #" +
                               PrintableText(at.name));
            return;
        }
        for (const PlanVertex& v : *chain) {
            if (!(std::fabs(v.x) <= kMaxCoordinate) || !(std::fabs(v.y) <= kMaxCoordinate)) {
                m_groups.Fail(
                    at.line, "entity #" + PrintableText(at.name) + ": a coordinate beyond ±1e9 mm");
            }
        }
        // Counted only after the fit and the range check succeed, and for every placement, so an
        // ellipse in a block inserted five times counts as five.
        ++m_fittedCurves[shape.curveType];
        // The ends are compared exactly, without a tolerance; ends that only come close leave an
        // open piece for the chainer. More than two points are required, as the shortest closed
        // chain is A, B, A, which leaves two vertices once the repeated one is dropped.
        const bool closed = chain->size() > 2 && chain->front().x == chain->back().x &&
                            chain->front().y == chain->back().y;
        if (closed) {
            NamedLoop loop;
            chain->pop_back();
            loop.loop.vertices = std::move(*chain);
            loop.layer = at.layer;
            loop.name = at.name;
            Hand(std::move(loop), at.line, shape);
            return;
        }
        // Charges points, one more than the edges made from them, whether the edges go to the
        // arrangement or the chainer.
        CountKeptAt(chain->size(), shape, at);
        std::vector<ChainEdge> edges;
        // A vertex's bulge belongs to the edge that starts there, so n points give n - 1 edges and
        // the last point's bulge goes unused.
        for (std::size_t i = 0; i + 1 < chain->size(); ++i) {
            const PlanVertex& a = (*chain)[i];
            const PlanVertex& b = (*chain)[i + 1];
            edges.push_back({a.x, a.y, b.x, b.y, a.bulge});
        }
        if (m_options.regions) {
            for (const ChainEdge& edge : edges) {
                Regions().Add(edge, at);
            }
            return;
        }
        m_chainer.AddPiece(std::move(edges), at.layer, at.name);
    }

    // One note for the drawing: how many curves were fitted with arcs, by type, and how closely.
    void NoteFittedCurves() const {
        std::size_t total = 0;
        std::string byType;
        for (const auto& [type, count] : m_fittedCurves) {
            total += count;
            byType += (byType.empty() ? "" : ", ") + type + " " + std::to_string(count);
        }
        if (total == 0) {
            return;
        }
        // A stream prints 0.01 where std::to_string would give 0.010000.
        std::ostringstream tolerance;
        tolerance << m_options.curveTolerance;
        m_context.Note(MessageCode::kCurvesApproximated,
                       std::to_string(total) + (total == 1 ? " curve (" : " curves (") + byType +
                           ") approximated by circular arcs within " + tolerance.str() + " mm");
    }

    // A point in the drawing's coordinates in millimetres, checked against kMaxCoordinate.
    void World(const Transform& to, double x, double y, double& ox, double& oy,
               const Placement& at) const {
        // The placement works in drawing units, so the unit is applied after it: in metres, a
        // point placed at (2, 3) becomes (2000, 3000).
        to.Apply(x, y, ox, oy);
        ox *= m_unit;
        oy *= m_unit;
        CheckCoordinate(ox, oy, at);
    }

    void CheckCoordinate(double x, double y, const Placement& at) const {
        // The negated form also rejects NaN, which a plain test for greater than the limit would
        // let through.
        if (!(std::fabs(x) <= kMaxCoordinate) || !(std::fabs(y) <= kMaxCoordinate)) {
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
        // Open loops go straight to the visitor even with nest, as they can neither contain a loop
        // nor be a hole. Loops held here have a count of their own, apart from m_kept, with the
        // same limit.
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

    // Puts the outline first and its holes after it, and builds the name from the outline before
    // the loop is moved out of it.
    void Visit(NamedLoop outline, std::vector<PlanLoop> holes) {
        PlanPolygon polygon;
        polygon.layer = outline.layer;
        polygon.name = PolygonName(outline);
        polygon.loops.push_back(std::move(outline.loop));
        for (PlanLoop& hole : holes) {
            polygon.loops.push_back(std::move(hole));
        }
        ++m_visited;
        m_visit(std::move(polygon));
    }

    // Members are constructed in the order declared here, whatever the constructor's list says.
    // m_context is built from m_groups and m_skips, so it must stay below both.
    GroupReader m_groups;
    dxf::SkipNotes m_skips;
    DecodeContext m_context;
    const DxfOptions& m_options;
    const DxfPolygonVisitor& m_visit;
    BlockTable m_blocks;
    dxf::PlacedShapeSink m_place;
    dxf::DxfHeader m_header;
    double m_unit = 1.0;
    // Running total of vertices and segments held in blocks, chains and regions; it is never
    // reduced.
    std::size_t m_kept = 0;
    dxf::FlatReading m_flat;
    std::size_t m_keptForNesting = 0;
    LoopChainer m_chainer;
    std::optional<dxf::RegionReading> m_regions;  // with options.regions, from the first curve
    std::map<std::string, std::size_t> m_fittedCurves;  // by entity type
    std::vector<NamedLoop> m_nesting;
    dxf::HatchSourceCount m_hatchSources;
    std::size_t m_visited = 0;
};

}  // namespace

// For example, "  0", a line break and "SECTION" give the code 0 and the value SECTION, so the
// answer is kAscii. An empty head gives kNone.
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
    // The code's line has no end within the head, so there is no value to judge. Returning here
    // also keeps codeEnd + 1 within the string for the substr below.
    if (codeEnd >= head.size()) {
        return DxfKind::kNone;
    }
    std::string value = head.substr(codeEnd + 1, lineEnd(codeEnd + 1) - codeEnd - 1);
    if (!value.empty() && value.back() == '\r') {
        value.pop_back();
    }
    // A comment group is enough whatever its text says, but a 0 needs the whole word SECTION
    // within the head.
    if (code == "999" || (code == "0" && Trimmed(value) == "SECTION")) {
        return DxfKind::kAscii;
    }
    return DxfKind::kNone;
}

// "W*L" matches "WALL" like this: the star first takes nothing, then "A" when L fails against it;
// the first L fits but leaves a letter over, so the star takes "AL" and the last L ends both
// strings.
bool LayerMatches(const std::string& pattern, const std::string& layer) {
    // Backtracking over the last `*` only: linear in practice, quadratic at worst.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    // Steps over one whole character. A byte that does not decode counts as a character of its
    // own, so the scan moves forward on malformed text too.
    const auto next = [](const std::string& text, std::size_t i) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        return i + (length == 0 ? 1 : length);
    };
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string::npos, starT = 0;
    while (t < layer.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers where to resume after the star and starts by letting it take no
            // characters.
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t = next(layer, t);
        } else if (p < pattern.size() && upper(pattern[p]) == upper(layer[t])) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // On a mismatch the latest star takes one more character and the rest of the pattern
            // is tried again from there. Earlier stars need no second try, since the latest one
            // can take up whatever they would have.
            p = starP;
            starT = next(layer, starT);
            t = starT;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "WALL*" accepts "WALL"; any other remainder means the
    // layer name was too short.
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
    // These bytes are consumed from the stream, so they are passed to the reader along with it;
    // otherwise the start of the drawing would be lost.
    std::string head(64, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer sets the stream's fail bit without being an error, so the
    // length comes from gcount and only bad() is treated as a failed read.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (DetectDxf(head) == DxfKind::kBinary) {
        throw InputError(source + ": binary DXF is not read; save the drawing as ASCII DXF");
    }
    if (in.bad()) {
        throw InputError(source + ": cannot read");
    }
    // Removed so that the reader's first line is a bare group code; with the mark in front it
    // would not read as an integer.
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        head.erase(0, 3);
    }
    // The reader holds a 64 KiB buffer: on the heap, not the caller's stack.
    auto reader = std::make_unique<Reader>(in, source, head, options, visit, note);
    return reader->Run();
}

}  // namespace tamo::tool
