#include "readers/DxfReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "io/Piece.h"
#include "text/Text.h"

namespace tamo::tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A value for a message: short and on one line.
std::string Shown(const std::string& value) {
    std::string text = value.size() > 40 ? value.substr(0, 40) + "..." : value;
    return "\"" + PrintableText(text) + "\"";
}

// ---------------------------------------------------------------------------------------------
// Groups: pairs of lines, a code and a value, read a buffer at a time.

struct Group {
    int code = 0;
    std::string value;
    std::size_t line = 0;  // of the code
};

class GroupReader {
public:
    // `head`: bytes already taken from `in` (at most the buffer's size), read first.
    GroupReader(std::istream& in, const std::string& source, const std::string& head)
        : m_in(in), m_source(source) {
        m_size = std::min(head.size(), m_buffer.size());
        std::memcpy(m_buffer.data(), head.data(), m_size);
    }

    // The next group; false at the end of the input (only where a code would start).
    bool Next(Group& group) {
        if (m_pushed) {
            group = std::move(*m_pushed);
            m_pushed.reset();
            return true;
        }
        std::string codeLine;
        if (!ReadLine(codeLine)) {
            return false;
        }
        group.line = m_line;
        const std::string code = Trimmed(codeLine);
        int value = 0;
        const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
        if (code.empty() || error != std::errc() || end != code.data() + code.size()) {
            Fail(m_line, "group code must be an integer, not " + Shown(codeLine));
        }
        if (value < -5 || value > 1071) {
            Fail(m_line, "group code " + code + " is out of range");
        }
        group.code = value;
        if (!ReadLine(group.value)) {
            Fail(m_line, "truncated: group code " + code + " without its value");
        }
        return true;
    }

    // Hands the group back, so that the next Next gives it again.
    void Push(Group group) { m_pushed = std::move(group); }

    [[noreturn]] void Fail(std::size_t line, const std::string& why) const {
        throw InputError(m_source + ":" + std::to_string(line) + ": " + why);
    }

    const std::string& Source() const { return m_source; }
    std::size_t Line() const { return m_line; }

private:
    bool ReadLine(std::string& line) {
        line.clear();
        bool any = false;
        while (true) {
            if (m_pos == m_size) {
                if (!Fill()) {
                    if (any) {
                        ++m_line;
                    }
                    break;
                }
            }
            any = true;
            const char* start = m_buffer.data() + m_pos;
            const char* stop = static_cast<const char*>(std::memchr(start, '\n', m_size - m_pos));
            const std::size_t take = stop ? static_cast<std::size_t>(stop - start) : m_size - m_pos;
            if (line.size() + take > kMaxDxfLineLength) {
                Fail(m_line + 1,
                     "line longer than " + std::to_string(kMaxDxfLineLength) + " bytes");
            }
            line.append(start, take);
            m_pos += take;
            if (stop) {
                ++m_pos;
                ++m_line;
                break;
            }
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return any;
    }

    bool Fill() {
        if (!m_in) {
            return false;
        }
        m_in.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_size = static_cast<std::size_t>(m_in.gcount());
        m_pos = 0;
        if (m_in.bad()) {
            throw InputError(m_source + ": cannot read");
        }
        return m_size > 0;
    }

    std::istream& m_in;
    const std::string& m_source;
    std::array<char, kPieceBytes> m_buffer{};
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
    std::size_t m_line = 0;
    std::optional<Group> m_pushed;
};

// ---------------------------------------------------------------------------------------------
// Entities as read: their groups, and a way to name them in messages.

struct RawEntity {
    std::string type;
    std::size_t line = 0;
    std::vector<Group> groups;
};

std::string HandleOf(const RawEntity& entity) {
    for (const Group& group : entity.groups) {
        if (group.code == 5) {
            return Trimmed(group.value);
        }
    }
    return {};
}

std::string LayerOf(const RawEntity& entity) {
    for (const Group& group : entity.groups) {
        if (group.code == 8) {
            return group.value;
        }
    }
    return "0";
}

[[noreturn]] void FailAt(const GroupReader& reader, const RawEntity& entity, std::size_t line,
                         const std::string& why) {
    const std::string handle = HandleOf(entity);
    reader.Fail(line, PrintableText(entity.type) +
                          (handle.empty() ? "" : " #" + PrintableText(handle)) + ": " + why);
}

double NumberOf(const GroupReader& reader, const RawEntity& entity, const Group& group) {
    const std::string text = Trimmed(group.value);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
        FailAt(reader, entity, group.line,
               "group " + std::to_string(group.code) + " must be a finite number, not " +
                   Shown(group.value));
    }
    return value;
}

std::int64_t IntegerOf(const GroupReader& reader, const RawEntity& entity, const Group& group) {
    const std::string text = Trimmed(group.value);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last) {
        FailAt(reader, entity, group.line,
               "group " + std::to_string(group.code) + " must be an integer, not " +
                   Shown(group.value));
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// Plane transforms: p' = (a x + b y + tx, c x + d y + ty), similarities only (rotation, uniform
// scale, mirror), so that arcs stay arcs.

struct Transform {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    void Apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + b * y + tx;
        oy = c * x + d * y + ty;
    }
    bool Mirrors() const { return a * d - b * c < 0.0; }
    // this after inner: (this ∘ inner)(p) = this(inner(p)).
    Transform After(const Transform& inner) const {
        Transform t;
        t.a = a * inner.a + b * inner.c;
        t.b = a * inner.b + b * inner.d;
        t.c = c * inner.a + d * inner.c;
        t.d = c * inner.b + d * inner.d;
        t.tx = a * inner.tx + b * inner.ty + tx;
        t.ty = c * inner.tx + d * inner.ty + ty;
        return t;
    }
};

// The extrusion of an entity (groups 210/220/230) as the plane transform of its object
// coordinate system: the identity for (0, 0, 1), x negated for (0, 0, -1) (the arbitrary axis
// algorithm gives the OCS x axis (-1, 0, 0), its y axis (0, 1, 0)); none for any other direction.
std::optional<Transform> ExtrusionOf(const GroupReader& reader, const RawEntity& entity) {
    double n[3] = {0.0, 0.0, 1.0};
    for (const Group& group : entity.groups) {
        if (group.code == 210 || group.code == 220 || group.code == 230) {
            n[(group.code - 210) / 10] = NumberOf(reader, entity, group);
        }
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A written unit vector is rounded in its last digits; 1e-9 keeps only those.
    if (length == 0.0 || std::fabs(n[0]) > 1e-9 * length || std::fabs(n[1]) > 1e-9 * length) {
        return std::nullopt;
    }
    Transform t;
    if (n[2] < 0.0) {
        t.a = -1.0;
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// Shapes in drawing units, in the coordinates of the block (or drawing) they belong to.

struct Segment2 {
    double x0, y0, x1, y1, bulge;
};

struct Insert {
    std::string block;
    Transform transform;  // block coordinates to the coordinates the INSERT is in
};

struct Shape {
    enum class Kind { kLoop, kSegment, kInsert } kind = Kind::kLoop;
    std::string handle;
    std::string layer;
    std::size_t line = 0;
    PlanLoop loop;
    Segment2 segment{};
    Insert insert;
};

struct Block {
    std::string name;
    double baseX = 0.0, baseY = 0.0;
    std::vector<Shape> shapes;
};

// A segment ready to chain: in millimetres, in world coordinates.
struct PendingSegment {
    Segment2 s;
    std::size_t layer;  // index into the layer names
    std::string name;
};

// A loop ready to hand on (or to nest).
struct Piece {
    PlanLoop loop;
    std::string layer;
    std::string name;
};

// Signed area of a loop with its circular segments (anticlockwise positive), about its first
// vertex so that far-away loops keep their digits.
double SignedArea(const PlanLoop& loop) {
    const std::size_t n = loop.vertices.size();
    if (n < 2 || !loop.closed) {
        return 0.0;
    }
    const double ox = loop.vertices[0].x;
    const double oy = loop.vertices[0].y;
    double twice = 0.0;
    double segments = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        twice += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
        if (p.bulge != 0.0) {
            const double chord = std::hypot(q.x - p.x, q.y - p.y);
            const double b = std::fabs(p.bulge);
            const double theta = 4.0 * std::atan(b);
            const double r = chord * (1.0 + b * b) / (4.0 * b);
            // theta - sin(theta) cancels for small sweeps: its series there.
            const double t2 = theta * theta;
            const double excess = theta < 1e-2
                                      ? theta * t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0))
                                      : theta - std::sin(theta);
            segments += std::copysign(0.5 * r * r * excess, p.bulge);
        }
    }
    return 0.5 * twice + segments;
}

// Whether (x, y) is inside the closed loop: the crossing parity of its chords, flipped once for
// each circular segment (the part of the arc's disc on the arc's side of the chord) holding the
// point.
bool Contains(const PlanLoop& loop, double x, double y) {
    const std::size_t n = loop.vertices.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        if ((p.y > y) != (q.y > y)) {
            const double cross = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
            if (cross > x) {
                inside = !inside;
            }
        }
        if (p.bulge != 0.0) {
            const double dx = q.x - p.x;
            const double dy = q.y - p.y;
            const double b = p.bulge;
            // Centre: the chord's midpoint moved along its left normal by chord (1 - b^2) / (4 b).
            const double k = (1.0 - b * b) / (4.0 * b);
            const double cx = 0.5 * (p.x + q.x) - dy * k;
            const double cy = 0.5 * (p.y + q.y) + dx * k;
            const double r = std::hypot(dx, dy) * (1.0 + b * b) / (4.0 * std::fabs(b));
            // A positive bulge runs anticlockwise, so its arc lies right of the chord.
            const double side = dx * (y - p.y) - dy * (x - p.x);
            const bool arcSide = b > 0.0 ? side < 0.0 : side > 0.0;
            if (arcSide && std::hypot(x - cx, y - cy) < r) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// The middle of the loop's first edge (on the arc where it bends).
void FirstEdgeMiddle(const PlanLoop& loop, double& x, double& y) {
    const PlanVertex& p = loop.vertices[0];
    const PlanVertex& q = loop.vertices[1 % loop.vertices.size()];
    // The arc's middle lies the sagitta (chord b / 2) right of the chord's middle.
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    x = 0.5 * (p.x + q.x) + 0.5 * p.bulge * dy;
    y = 0.5 * (p.y + q.y) - 0.5 * p.bulge * dx;
}

struct Box {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    bool Holds(double x, double y) const {
        return x >= minX && x <= maxX && y >= minY && y <= maxY;
    }
};

// A box that holds the loop: its vertices, widened by each arc's sagitta-bound (the arc stays
// within the disc of radius r about its centre, and within |chord| (1 + |b|) / 2 of a vertex).
Box BoxOf(const PlanLoop& loop) {
    Box box;
    const std::size_t n = loop.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        double grow = 0.0;
        if (p.bulge != 0.0) {
            const PlanVertex& q = loop.vertices[(i + 1) % n];
            grow = std::hypot(q.x - p.x, q.y - p.y) * (1.0 + std::fabs(p.bulge));
        }
        box.minX = std::min(box.minX, p.x - grow);
        box.maxX = std::max(box.maxX, p.x + grow);
        box.minY = std::min(box.minY, p.y - grow);
        box.maxY = std::max(box.maxY, p.y + grow);
    }
    return box;
}

// ---------------------------------------------------------------------------------------------

class Reader {
public:
    Reader(std::istream& in, const std::string& source, const std::string& head,
           const DxfOptions& options, const DxfPolygonVisitor& visit, const NoteSink& note)
        : m_groups(in, source, head), m_options(options), m_visit(visit), m_note(note) {}

    std::size_t Run() {
        if (!(m_options.joinTolerance > 0.0) || !std::isfinite(m_options.joinTolerance)) {
            throw InputError(m_groups.Source() + ": the join tolerance must be finite and > 0");
        }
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
        if (!m_sawUnits) {
            Note("no $INSUNITS in the header: lengths taken as millimetres");
        }
        ChainSegments();
        FinishNesting();
        return m_visited;
    }

private:
    void Note(const std::string& text) {
        if (m_note) {
            m_note(m_groups.Source() + ": " + text);
        }
    }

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
            Blocks(line);
        } else if (name == "ENTITIES") {
            Entities(line);
        } else {
            SkipSection(line);
        }
    }

    // Next group of a section; a missing one is a truncated file.
    void SectionGroup(Group& group, std::size_t sectionLine) {
        if (!m_groups.Next(group)) {
            m_groups.Fail(m_groups.Line(), "truncated: the section begun at line " +
                                               std::to_string(sectionLine) + " has no ENDSEC");
        }
    }

    static bool IsEnd(const Group& group) {
        return group.code == 0 && Trimmed(group.value) == "ENDSEC";
    }

    void SkipSection(std::size_t line) {
        Group group;
        do {
            SectionGroup(group, line);
        } while (!IsEnd(group));
    }

    void Header(std::size_t line) {
        Group group;
        RawEntity header{"HEADER", line, {}};
        bool units = false;
        while (true) {
            SectionGroup(group, line);
            if (IsEnd(group)) {
                return;
            }
            if (group.code == 9) {
                units = Trimmed(group.value) == "$INSUNITS";
            } else if (group.code == 70 && units) {
                units = false;
                const std::int64_t code = IntegerOf(m_groups, header, group);
                m_sawUnits = code != 0;
                if (code == 0) {
                    continue;
                }
                m_unit =
                    DxfUnitInMillimetres(code < 0 || code > 1000 ? -1 : static_cast<int>(code));
                if (m_unit == 0.0) {
                    m_groups.Fail(group.line, "$INSUNITS " + std::to_string(code) +
                                                  " is not a unit the reader converts");
                }
            }
        }
    }

    // Reads one entity: its type from `first` (a group 0) and its groups up to the next group 0,
    // which is handed back.
    RawEntity ReadEntity(const Group& first, std::size_t sectionLine) {
        RawEntity entity{Trimmed(first.value), first.line, {}};
        Group group;
        while (true) {
            SectionGroup(group, sectionLine);
            if (group.code == 0) {
                m_groups.Push(std::move(group));
                return entity;
            }
            if (entity.groups.size() >= 2 * kMaxDxfVertices + 1000) {
                FailAt(m_groups, entity, group.line, "more groups than a drawing's entity holds");
            }
            entity.groups.push_back(std::move(group));
        }
    }

    void Blocks(std::size_t line) {
        Group group;
        while (true) {
            SectionGroup(group, line);
            if (IsEnd(group)) {
                return;
            }
            if (group.code != 0) {
                continue;
            }
            const std::string type = Trimmed(group.value);
            if (type != "BLOCK") {
                m_groups.Fail(group.line, "expected BLOCK or ENDSEC, not " + Shown(group.value));
            }
            RawEntity header = ReadEntity(group, line);
            Block block;
            for (const Group& g : header.groups) {
                if (g.code == 2) {
                    block.name = ToUpperAscii(g.value);
                } else if (g.code == 10) {
                    block.baseX = NumberOf(m_groups, header, g);
                } else if (g.code == 20) {
                    block.baseY = NumberOf(m_groups, header, g);
                }
            }
            while (true) {
                SectionGroup(group, line);
                const std::string word = Trimmed(group.value);
                if (word == "ENDBLK") {
                    ReadEntity(group, line);
                    break;
                }
                if (word == "ENDSEC" || word == "BLOCK") {
                    FailAt(m_groups, header, group.line,
                           "block " + Shown(block.name) + " has no ENDBLK");
                }
                Entity(group, line, &block.shapes);
            }
            m_blocks[block.name] = std::move(block);
        }
    }

    void Entities(std::size_t line) {
        Group group;
        while (true) {
            SectionGroup(group, line);
            if (IsEnd(group)) {
                return;
            }
            if (group.code != 0) {
                m_groups.Fail(group.line, "expected an entity (group 0), not group " +
                                              std::to_string(group.code));
            }
            Entity(group, line, nullptr);
        }
    }

    void Skip(const RawEntity& entity, const std::string& why) {
        const std::string handle = HandleOf(entity);
        Note("line " + std::to_string(entity.line) + ": " + PrintableText(entity.type) +
             (handle.empty() ? "" : " #" + PrintableText(handle)) + ": " + why + ", skipped");
    }

    void CountKept(std::size_t count, const RawEntity& entity) {
        m_kept += count;
        if (m_kept > kMaxDxfKept) {
            FailAt(m_groups, entity, entity.line,
                   "more than " + std::to_string(kMaxDxfKept) + " vertices and segments held");
        }
    }

    // Reads the entity that `first` starts and turns it into shapes: into `block` when reading a
    // block, else at once into world pieces.
    void Entity(const Group& first, std::size_t sectionLine, std::vector<Shape>* block) {
        RawEntity entity = ReadEntity(first, sectionLine);
        const std::string& type = entity.type;
        std::optional<Shape> shape;
        if (type == "LWPOLYLINE") {
            shape = LwPolyline(entity);
        } else if (type == "POLYLINE") {
            shape = Polyline(entity, sectionLine);
        } else if (type == "LINE") {
            shape = Line(entity);
        } else if (type == "ARC") {
            shape = Arc(entity);
        } else if (type == "CIRCLE") {
            shape = Circle(entity);
        } else if (type == "INSERT") {
            shape = InsertOf(entity, sectionLine);
        } else if (type == "ELLIPSE" || type == "SPLINE" || type == "HATCH") {
            Skip(entity, "not a line or circular arc");
        } else if (type == "3DFACE" || type == "3DSOLID" || type == "MESH" || type == "SOLID" ||
                   type == "BODY" || type == "REGION" || type == "SURFACE" || type == "POLYFACE" ||
                   type == "TRACE") {
            Skip(entity, "not a plan curve");
        } else if (type == "VERTEX" || type == "SEQEND") {
            m_groups.Fail(entity.line, PrintableText(type) + " outside a POLYLINE");
        }
        if (!shape) {
            return;
        }
        // Paper space (group 67 = 1) holds sheets and title blocks, not the plan.
        const bool paperSpace =
            std::any_of(entity.groups.begin(), entity.groups.end(),
                        [](const Group& g) { return g.code == 67 && Trimmed(g.value) == "1"; });
        if (paperSpace) {
            Skip(entity, "in paper space");
            return;
        }
        shape->handle = HandleOf(entity);
        shape->layer = LayerOf(entity);
        shape->line = entity.line;
        if (block) {
            CountKept(shape->kind == Shape::Kind::kLoop ? shape->loop.vertices.size() : 1, entity);
            block->push_back(std::move(*shape));
        } else {
            Place(*shape, Transform{}, "", "", 0, std::nullopt);
        }
    }

    // Moves a vertex by the OCS and checks its numbers.
    static PlanVertex Vertex(const Transform& ocs, double x, double y, double bulge) {
        PlanVertex v;
        ocs.Apply(x, y, v.x, v.y);
        v.bulge = ocs.Mirrors() ? -bulge : bulge;
        return v;
    }

    void CheckBulge(const RawEntity& entity, const Group& group, double bulge) {
        if (std::fabs(bulge) > kMaxBulge) {
            FailAt(m_groups, entity, group.line, "bulge " + Trimmed(group.value) + " beyond ±1e3");
        }
    }

    std::optional<Shape> LwPolyline(const RawEntity& entity) {
        const auto ocs = ExtrusionOf(m_groups, entity);
        if (!ocs) {
            Skip(entity, "extrusion out of the plan's plane");
            return std::nullopt;
        }
        Shape shape;
        std::int64_t flags = 0;
        std::vector<PlanVertex> points;
        for (const Group& group : entity.groups) {
            switch (group.code) {
                case 70:
                    flags = IntegerOf(m_groups, entity, group);
                    break;
                case 90: {
                    const std::int64_t count = IntegerOf(m_groups, entity, group);
                    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxDxfVertices) {
                        FailAt(m_groups, entity, group.line,
                               "vertex count " + std::to_string(count) + " beyond " +
                                   std::to_string(kMaxDxfVertices));
                    }
                    break;
                }
                case 10:
                    if (points.size() >= kMaxDxfVertices) {
                        FailAt(m_groups, entity, group.line,
                               "more than " + std::to_string(kMaxDxfVertices) + " vertices");
                    }
                    points.push_back({NumberOf(m_groups, entity, group), 0.0, 0.0});
                    break;
                case 20:
                    if (points.empty()) {
                        FailAt(m_groups, entity, group.line, "group 20 before its group 10");
                    }
                    points.back().y = NumberOf(m_groups, entity, group);
                    break;
                case 42:
                    if (points.empty()) {
                        FailAt(m_groups, entity, group.line, "group 42 before a vertex");
                    }
                    points.back().bulge = NumberOf(m_groups, entity, group);
                    CheckBulge(entity, group, points.back().bulge);
                    break;
                default:
                    break;
            }
        }
        shape.loop.closed = (flags & 1) != 0;
        for (const PlanVertex& p : points) {
            shape.loop.vertices.push_back(Vertex(*ocs, p.x, p.y, p.bulge));
        }
        return FinishLoop(entity, std::move(shape));
    }

    // A loop of fewer than two vertices is skipped; an open loop's last bulge means nothing.
    std::optional<Shape> FinishLoop(const RawEntity& entity, Shape shape) {
        if (shape.loop.vertices.size() < 2) {
            Skip(entity, "fewer than two vertices");
            return std::nullopt;
        }
        if (!shape.loop.closed) {
            shape.loop.vertices.back().bulge = 0.0;
        } else {
            // A closed polyline drawn back onto its first point: that vertex again adds an edge
            // of no length, which the plan format leaves out.
            std::vector<PlanVertex>& v = shape.loop.vertices;
            while (v.size() > 2 && v.back().x == v.front().x && v.back().y == v.front().y) {
                v.pop_back();
            }
        }
        return shape;
    }

    std::optional<Shape> Polyline(const RawEntity& entity, std::size_t sectionLine) {
        std::int64_t flags = 0;
        for (const Group& group : entity.groups) {
            if (group.code == 70) {
                flags = IntegerOf(m_groups, entity, group);
            }
        }
        const auto ocs = ExtrusionOf(m_groups, entity);
        // Flags 8 (3D polyline), 16 (3D mesh) and 64 (polyface mesh) are no plan curves.
        const bool plane = (flags & (8 | 16 | 64)) == 0;
        Shape shape;
        shape.loop.closed = (flags & 1) != 0;
        Group group;
        while (true) {
            SectionGroup(group, sectionLine);
            const std::string word = Trimmed(group.value);
            if (word == "SEQEND") {
                ReadEntity(group, sectionLine);
                break;
            }
            if (word != "VERTEX") {
                FailAt(m_groups, entity, group.line,
                       "POLYLINE without SEQEND (found " + Shown(group.value) + ")");
            }
            RawEntity vertex = ReadEntity(group, sectionLine);
            if (shape.loop.vertices.size() >= kMaxDxfVertices) {
                FailAt(m_groups, entity, vertex.line,
                       "more than " + std::to_string(kMaxDxfVertices) + " vertices");
            }
            double x = 0.0, y = 0.0, bulge = 0.0;
            std::int64_t vertexFlags = 0;
            for (const Group& g : vertex.groups) {
                if (g.code == 10) {
                    x = NumberOf(m_groups, vertex, g);
                } else if (g.code == 20) {
                    y = NumberOf(m_groups, vertex, g);
                } else if (g.code == 42) {
                    bulge = NumberOf(m_groups, vertex, g);
                    CheckBulge(vertex, g, bulge);
                } else if (g.code == 70) {
                    vertexFlags = IntegerOf(m_groups, vertex, g);
                }
            }
            // Flag 16: a spline frame control point, not on the curve.
            if (plane && ocs && (vertexFlags & 16) == 0) {
                shape.loop.vertices.push_back(Vertex(*ocs, x, y, bulge));
            }
        }
        if (!plane) {
            Skip(entity, "a 3D polyline or mesh");
            return std::nullopt;
        }
        if (!ocs) {
            Skip(entity, "extrusion out of the plan's plane");
            return std::nullopt;
        }
        return FinishLoop(entity, std::move(shape));
    }

    std::optional<Shape> Line(const RawEntity& entity) {
        double p[6] = {0, 0, 0, 0, 0, 0};
        for (const Group& group : entity.groups) {
            if (group.code == 10 || group.code == 20 || group.code == 30) {
                p[(group.code - 10) / 10] = NumberOf(m_groups, entity, group);
            } else if (group.code == 11 || group.code == 21 || group.code == 31) {
                p[3 + (group.code - 11) / 10] = NumberOf(m_groups, entity, group);
            }
        }
        // A LINE is in world coordinates; one that leaves the plan's plane is no plan edge.
        if (p[2] != p[5]) {
            Skip(entity, "a 3D line");
            return std::nullopt;
        }
        if (p[0] == p[3] && p[1] == p[4]) {
            Skip(entity, "a line of zero length");
            return std::nullopt;
        }
        Shape shape;
        shape.kind = Shape::Kind::kSegment;
        shape.segment = {p[0], p[1], p[3], p[4], 0.0};
        return shape;
    }

    // Centre, radius and angles (degrees) of an ARC or CIRCLE; false when one is missing.
    void CircleOf(const RawEntity& entity, double& cx, double& cy, double& r, double& a0,
                  double& a1) {
        cx = cy = r = a0 = 0.0;
        a1 = 360.0;
        for (const Group& group : entity.groups) {
            if (group.code == 10) {
                cx = NumberOf(m_groups, entity, group);
            } else if (group.code == 20) {
                cy = NumberOf(m_groups, entity, group);
            } else if (group.code == 40) {
                r = NumberOf(m_groups, entity, group);
            } else if (group.code == 50) {
                a0 = NumberOf(m_groups, entity, group);
            } else if (group.code == 51) {
                a1 = NumberOf(m_groups, entity, group);
            }
        }
    }

    std::optional<Shape> Arc(const RawEntity& entity) {
        const auto ocs = ExtrusionOf(m_groups, entity);
        if (!ocs) {
            Skip(entity, "extrusion out of the plan's plane");
            return std::nullopt;
        }
        double cx, cy, r, a0, a1;
        CircleOf(entity, cx, cy, r, a0, a1);
        double sweep = std::fmod(a1 - a0, 360.0);
        if (sweep < 0.0) {
            sweep += 360.0;
        }
        const double bulge = std::tan(sweep * kPi / 720.0);
        if (!(r > 0.0) || sweep == 0.0 || !(bulge <= kMaxBulge)) {
            Skip(entity, "an arc of no radius, or of no or full sweep");
            return std::nullopt;
        }
        const double s0 = a0 * kPi / 180.0;
        const double s1 = s0 + sweep * kPi / 180.0;
        Shape shape;
        shape.kind = Shape::Kind::kSegment;
        const PlanVertex start = Vertex(*ocs, cx + r * std::cos(s0), cy + r * std::sin(s0), bulge);
        const PlanVertex end = Vertex(*ocs, cx + r * std::cos(s1), cy + r * std::sin(s1), 0.0);
        shape.segment = {start.x, start.y, end.x, end.y, start.bulge};
        return shape;
    }

    std::optional<Shape> Circle(const RawEntity& entity) {
        const auto ocs = ExtrusionOf(m_groups, entity);
        if (!ocs) {
            Skip(entity, "extrusion out of the plan's plane");
            return std::nullopt;
        }
        double cx, cy, r, a0, a1;
        CircleOf(entity, cx, cy, r, a0, a1);
        if (!(r > 0.0)) {
            Skip(entity, "a circle of no radius");
            return std::nullopt;
        }
        Shape shape;
        shape.loop.closed = true;
        shape.loop.vertices = {Vertex(*ocs, cx + r, cy, 1.0), Vertex(*ocs, cx - r, cy, 1.0)};
        return shape;
    }

    std::optional<Shape> InsertOf(const RawEntity& entity, std::size_t sectionLine) {
        Shape shape;
        shape.kind = Shape::Kind::kInsert;
        double x = 0.0, y = 0.0, sx = 1.0, sy = 1.0, rotation = 0.0;
        std::int64_t columns = 1, rows = 1;
        bool attributes = false;
        for (const Group& group : entity.groups) {
            switch (group.code) {
                case 2:
                    shape.insert.block = ToUpperAscii(group.value);
                    break;
                case 10:
                    x = NumberOf(m_groups, entity, group);
                    break;
                case 20:
                    y = NumberOf(m_groups, entity, group);
                    break;
                case 41:
                    sx = NumberOf(m_groups, entity, group);
                    break;
                case 42:
                    sy = NumberOf(m_groups, entity, group);
                    break;
                case 50:
                    rotation = NumberOf(m_groups, entity, group);
                    break;
                case 66:
                    attributes = IntegerOf(m_groups, entity, group) != 0;
                    break;
                case 70:
                    columns = IntegerOf(m_groups, entity, group);
                    break;
                case 71:
                    rows = IntegerOf(m_groups, entity, group);
                    break;
                default:
                    break;
            }
        }
        if (attributes) {
            // ATTRIB entities up to a SEQEND: text, not geometry.
            Group group;
            while (true) {
                SectionGroup(group, sectionLine);
                const std::string word = Trimmed(group.value);
                if (word == "SEQEND") {
                    ReadEntity(group, sectionLine);
                    break;
                }
                if (word != "ATTRIB") {
                    FailAt(
                        m_groups, entity, group.line,
                        "INSERT with attributes without SEQEND (found " + Shown(group.value) + ")");
                }
                ReadEntity(group, sectionLine);
            }
        }
        const auto ocs = ExtrusionOf(m_groups, entity);
        if (!ocs) {
            Skip(entity, "extrusion out of the plan's plane");
            return std::nullopt;
        }
        if (columns > 1 || rows > 1) {
            Skip(entity, "an insert in rows and columns");
            return std::nullopt;
        }
        // Uniform: the same magnitude both ways, to the last digits a writer rounds.
        if (sx == 0.0 || std::fabs(std::fabs(sx) - std::fabs(sy)) > 1e-9 * std::fabs(sx)) {
            Skip(entity, "a non-uniform or zero scale (arcs would become ellipses)");
            return std::nullopt;
        }
        const double angle = rotation * kPi / 180.0;
        const double cs = std::cos(angle);
        const double sn = std::sin(angle);
        Transform local;  // scale, then rotate, then move to the insertion point
        local.a = cs * sx;
        local.b = -sn * sy;
        local.c = sn * sx;
        local.d = cs * sy;
        local.tx = x;
        local.ty = y;
        shape.insert.transform = ocs->After(local);
        return shape;
    }

    // Turns a shape in block coordinates into world pieces: `to` maps them to the world,
    // `prefix` names the inserts it came through, `layer` is the insert's layer for layer "0".
    void Place(const Shape& shape, const Transform& to, const std::string& prefix,
               const std::string& insertLayer, int depth, std::optional<std::size_t> insertLine) {
        const std::string& layer =
            (!insertLayer.empty() && shape.layer == "0") ? insertLayer : shape.layer;
        if (shape.kind != Shape::Kind::kInsert && !Selected(layer)) {
            return;
        }
        const std::string id =
            shape.handle.empty() ? "line " + std::to_string(shape.line) : shape.handle;
        const std::string name = prefix.empty() ? id : prefix + "/" + id;
        const std::size_t line = insertLine.value_or(shape.line);
        if (shape.kind == Shape::Kind::kInsert) {
            const auto found = m_blocks.find(shape.insert.block);
            if (found == m_blocks.end()) {
                Fail(shape.line, shape,
                     "inserts block " + Shown(shape.insert.block) +
                         ", which the drawing does not define");
            }
            if (std::find(m_inserting.begin(), m_inserting.end(), shape.insert.block) !=
                m_inserting.end()) {
                Fail(shape.line, shape, "block " + Shown(shape.insert.block) + " inserts itself");
            }
            if (depth >= kMaxDxfInsertDepth) {
                Fail(shape.line, shape,
                     "blocks nested deeper than " + std::to_string(kMaxDxfInsertDepth));
            }
            const Block& block = found->second;
            Transform base;
            base.tx = -block.baseX;
            base.ty = -block.baseY;
            const Transform inner = to.After(shape.insert.transform).After(base);
            m_inserting.push_back(shape.insert.block);
            for (const Shape& part : block.shapes) {
                if (++m_expanded > kMaxDxfExpanded) {
                    // Named by the INSERT in the drawing that the expansion started from.
                    m_groups.Fail(line, "INSERT #" + PrintableText(name.substr(0, name.find('/'))) +
                                            ": inserts make more than " +
                                            std::to_string(kMaxDxfExpanded) + " entities");
                }
                Place(part, inner, name, layer, depth + 1, line);
            }
            m_inserting.pop_back();
            return;
        }
        const bool mirrors = to.Mirrors();
        if (shape.kind == Shape::Kind::kSegment) {
            PendingSegment pending;
            World(to, shape.segment.x0, shape.segment.y0, pending.s.x0, pending.s.y0, line, name);
            World(to, shape.segment.x1, shape.segment.y1, pending.s.x1, pending.s.y1, line, name);
            pending.s.bulge = mirrors ? -shape.segment.bulge : shape.segment.bulge;
            pending.layer = LayerIndex(layer);
            pending.name = name;
            if (++m_kept > kMaxDxfKept) {
                Fail(line, shape,
                     "more than " + std::to_string(kMaxDxfKept) + " vertices and segments held");
            }
            m_segments.push_back(std::move(pending));
            return;
        }
        Piece piece;
        piece.loop.closed = shape.loop.closed;
        piece.loop.vertices.reserve(shape.loop.vertices.size());
        for (const PlanVertex& v : shape.loop.vertices) {
            PlanVertex w;
            World(to, v.x, v.y, w.x, w.y, line, name);
            w.bulge = mirrors ? -v.bulge : v.bulge;
            piece.loop.vertices.push_back(w);
        }
        piece.layer = layer;
        piece.name = name;
        Hand(std::move(piece), line, shape);
    }

    [[noreturn]] void Fail(std::size_t line, const Shape& shape, const std::string& why) const {
        const char* type = shape.kind == Shape::Kind::kInsert ? "INSERT" : "entity";
        m_groups.Fail(line, std::string(type) +
                                (shape.handle.empty() ? "" : " #" + PrintableText(shape.handle)) +
                                ": " + why);
    }

    void World(const Transform& to, double x, double y, double& ox, double& oy, std::size_t line,
               const std::string& name) const {
        to.Apply(x, y, ox, oy);
        ox *= m_unit;
        oy *= m_unit;
        if (!(std::fabs(ox) <= kMaxCoordinate) || !(std::fabs(oy) <= kMaxCoordinate)) {
            m_groups.Fail(line, "entity #" + PrintableText(name) + ": a coordinate beyond ±1e9 mm");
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

    std::size_t LayerIndex(const std::string& layer) {
        const auto [where, added] = m_layerIndex.emplace(layer, m_layerNames.size());
        if (added) {
            m_layerNames.push_back(layer);
        }
        return where->second;
    }

    // Hands a piece on, or keeps it for nesting.
    void Hand(Piece piece, std::size_t line, const Shape& shape) {
        if (m_options.nest && piece.loop.closed) {
            m_keptForNesting += piece.loop.vertices.size();
            if (m_keptForNesting > kMaxDxfKept) {
                Fail(line, shape,
                     "more than " + std::to_string(kMaxDxfKept) + " vertices held for nesting");
            }
            m_pieces.push_back(std::move(piece));
            return;
        }
        Visit(std::move(piece), {});
    }

    void Visit(Piece outline, std::vector<PlanLoop> holes) {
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

    // ---- chaining of LINE and ARC -------------------------------------------------------------

    struct CellKey {
        std::size_t layer;
        std::int64_t ix, iy;
        bool operator==(const CellKey& o) const {
            return layer == o.layer && ix == o.ix && iy == o.iy;
        }
    };
    struct CellHash {
        std::size_t operator()(const CellKey& k) const {
            std::uint64_t h = k.layer * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<std::uint64_t>(k.ix) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
            h ^= static_cast<std::uint64_t>(k.iy) + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
            return static_cast<std::size_t>(h);
        }
    };

    // The cell of a coordinate in a grid of the join tolerance; clamped, so that a tolerance
    // far below the coordinates' size still gives an index (neighbouring ends then share the
    // outermost cells, which costs time, not answers).
    std::int64_t Cell(double v) const {
        const double k = std::floor(v / m_options.joinTolerance);
        return static_cast<std::int64_t>(std::clamp(k, -4e18, 4e18));
    }

    // Segment ends as (segment index << 1 | end): 0 its start, 1 its end.
    void IndexEnd(std::size_t i, int end) {
        const Segment2& s = m_segments[i].s;
        const double x = end ? s.x1 : s.x0;
        const double y = end ? s.y1 : s.y0;
        m_cells[{m_segments[i].layer, Cell(x), Cell(y)}].push_back(i << 1 | end);
    }

    // The earliest unused segment on `layer` with an end within the tolerance of (x, y), and
    // which end; none when there is none.
    std::optional<std::size_t> Match(std::size_t layer, double x, double y,
                                     const std::vector<bool>& used) const {
        std::optional<std::size_t> best;
        const double tolerance = m_options.joinTolerance;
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
                    const Segment2& s = m_segments[i].s;
                    const double ex = (key & 1) ? s.x1 : s.x0;
                    const double ey = (key & 1) ? s.y1 : s.y0;
                    if (std::hypot(ex - x, ey - y) <= tolerance) {
                        best = key;
                    }
                }
            }
        }
        return best;
    }

    static Segment2 Reversed(const Segment2& s) { return {s.x1, s.y1, s.x0, s.y0, -s.bulge}; }

    void ChainSegments() {
        for (std::size_t i = 0; i < m_segments.size(); ++i) {
            IndexEnd(i, 0);
            IndexEnd(i, 1);
        }
        const double tolerance = m_options.joinTolerance;
        std::vector<bool> used(m_segments.size(), false);
        for (std::size_t seed = 0; seed < m_segments.size(); ++seed) {
            if (used[seed]) {
                continue;
            }
            used[seed] = true;
            const std::size_t layer = m_segments[seed].layer;
            std::deque<Segment2> chain{m_segments[seed].s};
            const auto closes = [&] {
                return chain.size() >= 2 &&
                       std::hypot(chain.back().x1 - chain.front().x0,
                                  chain.back().y1 - chain.front().y0) <= tolerance;
            };
            bool closed = false;
            while (!(closed = closes())) {
                const auto key = Match(layer, chain.back().x1, chain.back().y1, used);
                if (!key) {
                    break;
                }
                used[*key >> 1] = true;
                const Segment2& s = m_segments[*key >> 1].s;
                chain.push_back((*key & 1) ? Reversed(s) : s);
            }
            while (!closed) {
                const auto key = Match(layer, chain.front().x0, chain.front().y0, used);
                if (!key) {
                    break;
                }
                used[*key >> 1] = true;
                const Segment2& s = m_segments[*key >> 1].s;
                chain.push_front((*key & 1) ? s : Reversed(s));
                closed = closes();
            }
            Piece piece;
            piece.loop.closed = closed;
            for (const Segment2& s : chain) {
                piece.loop.vertices.push_back({s.x0, s.y0, s.bulge});
            }
            if (!closed) {
                piece.loop.vertices.push_back({chain.back().x1, chain.back().y1, 0.0});
            }
            piece.layer = m_layerNames[layer];
            piece.name = m_segments[seed].name;
            if (m_options.nest && closed) {
                m_pieces.push_back(std::move(piece));
            } else {
                Visit(std::move(piece), {});
            }
        }
        m_segments.clear();
        m_cells.clear();
    }

    // ---- nesting ------------------------------------------------------------------------------

    void FinishNesting() {
        const std::size_t n = m_pieces.size();
        if (n == 0) {
            return;
        }
        std::vector<double> area(n);
        std::vector<Box> box(n);
        std::vector<std::size_t> bySize(n);
        for (std::size_t i = 0; i < n; ++i) {
            area[i] = SignedArea(m_pieces[i].loop);
            box[i] = BoxOf(m_pieces[i].loop);
            bySize[i] = i;
        }
        // Largest first, so that every loop's possible containers come before it.
        std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t l, std::size_t r) {
            return std::fabs(area[l]) > std::fabs(area[r]);
        });
        // Loops already placed, by the cells of a grid over the drawing that their boxes cover;
        // a loop covering many cells goes into `wide`, which every query looks at.
        Box all;
        for (const Box& b : box) {
            all.minX = std::min(all.minX, b.minX);
            all.minY = std::min(all.minY, b.minY);
            all.maxX = std::max(all.maxX, b.maxX);
            all.maxY = std::max(all.maxY, b.maxY);
        }
        const std::size_t side = std::min<std::size_t>(
            1024, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n)))));
        const double cellX = std::max((all.maxX - all.minX) / static_cast<double>(side), 1e-300);
        const double cellY = std::max((all.maxY - all.minY) / static_cast<double>(side), 1e-300);
        const auto cellOf = [&](double v, double origin, double cell) {
            const double k = std::floor((v - origin) / cell);
            return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(side - 1)));
        };
        std::vector<std::vector<std::size_t>> cells(side * side);  // ranks in size order
        std::vector<std::size_t> wide;
        constexpr std::size_t kMaxCellsPerLoop = 64;

        std::vector<std::optional<std::size_t>> outlineOf(n);  // the outline a hole belongs to
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = bySize[k];
            double x, y;
            FirstEdgeMiddle(m_pieces[i].loop, x, y);
            // The smallest larger loop holding the point: the latest placed such loop.
            std::optional<std::size_t> best;  // its rank
            const auto consider = [&](std::size_t rank) {
                const std::size_t c = bySize[rank];
                if ((!best || rank > *best) && std::fabs(area[c]) > std::fabs(area[i]) &&
                    box[c].Holds(x, y) && Contains(m_pieces[c].loop, x, y)) {
                    best = rank;
                }
            };
            for (const std::size_t rank : wide) {
                consider(rank);
            }
            if (all.Holds(x, y)) {
                for (const std::size_t rank :
                     cells[cellOf(y, all.minY, cellY) * side + cellOf(x, all.minX, cellX)]) {
                    consider(rank);
                }
            }
            if (best) {
                const std::size_t container = bySize[*best];
                if (!outlineOf[container] && (area[container] > 0.0) != (area[i] > 0.0)) {
                    outlineOf[i] = container;
                }
            }
            const std::size_t x0 = cellOf(box[i].minX, all.minX, cellX);
            const std::size_t x1 = cellOf(box[i].maxX, all.minX, cellX);
            const std::size_t y0 = cellOf(box[i].minY, all.minY, cellY);
            const std::size_t y1 = cellOf(box[i].maxY, all.minY, cellY);
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerLoop) {
                wide.push_back(k);
            } else {
                for (std::size_t cy = y0; cy <= y1; ++cy) {
                    for (std::size_t cx = x0; cx <= x1; ++cx) {
                        cells[cy * side + cx].push_back(k);
                    }
                }
            }
        }
        std::vector<std::vector<std::size_t>> holes(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (outlineOf[i]) {
                holes[*outlineOf[i]].push_back(i);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (outlineOf[i]) {
                continue;
            }
            std::vector<PlanLoop> loops;
            for (const std::size_t h : holes[i]) {
                loops.push_back(std::move(m_pieces[h].loop));
            }
            Visit(std::move(m_pieces[i]), std::move(loops));
        }
        m_pieces.clear();
    }

    GroupReader m_groups;
    const DxfOptions& m_options;
    const DxfPolygonVisitor& m_visit;
    const NoteSink& m_note;
    double m_unit = 1.0;
    bool m_sawUnits = false;
    std::map<std::string, Block> m_blocks;
    std::vector<std::string> m_inserting;
    std::size_t m_expanded = 0;
    std::size_t m_kept = 0;
    std::size_t m_keptForNesting = 0;
    std::vector<PendingSegment> m_segments;
    std::unordered_map<CellKey, std::vector<std::size_t>, CellHash> m_cells;
    std::vector<std::string> m_layerNames;
    std::map<std::string, std::size_t> m_layerIndex;
    std::vector<Piece> m_pieces;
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
    switch (insunits) {
        case 1:
            return 25.4;  // inch
        case 2:
            return 304.8;  // foot
        case 3:
            return 1609344.0;  // mile
        case 4:
            return 1.0;  // millimetre
        case 5:
            return 10.0;  // centimetre
        case 6:
            return 1000.0;  // metre
        case 7:
            return 1e6;  // kilometre
        case 8:
            return 25.4e-6;  // microinch
        case 9:
            return 25.4e-3;  // mil
        case 10:
            return 914.4;  // yard
        case 11:
            return 1e-7;  // angstrom
        case 12:
            return 1e-6;  // nanometre
        case 13:
            return 1e-3;  // micron
        case 14:
            return 100.0;  // decimetre
        case 15:
            return 1e4;  // decametre
        case 16:
            return 1e5;  // hectometre
        case 17:
            return 1e12;  // gigametre
        case 21:
            return 1200000.0 / 3937.0;  // US survey foot
        case 22:
            return 100000.0 / 3937.0;  // US survey inch
        case 23:
            return 3600000.0 / 3937.0;  // US survey yard
        case 24:
            return 6336000000.0 / 3937.0;  // US survey mile
        default:
            return 0.0;
    }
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
