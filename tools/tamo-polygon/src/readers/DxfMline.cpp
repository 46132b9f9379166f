/*
 * Decodes an MLINE into straight segments, one for each element line between consecutive vertices.
 * Mline feeds the entity's groups in order to MlineGroups, where the order carries meaning: a
 * group belongs to the vertex or element opened last, and the parameter countdowns run from one
 * group to the next. Malformed groups fail during reading, while an entity that reads well but
 * yields no usable lines is skipped with a reason. ElementPoint then gives the element lines'
 * points, first to test their elevation and then to build the segments.
 */
#include "readers/DxfMline.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "readers/DxfFlat.h"
#include "readers/DxfReader.h"

namespace tamo::tool::dxf {

namespace {

struct MlineVertex {
    Point3 at;
    Point3 miter;
    std::vector<double> offsets;  // each element's first parameter (0 where it has none)
};

// What an MLINE's groups say, read in their order: a vertex's groups follow its group 11, an
// element's parameters its group 74 (and its fill parameters its group 75).
class MlineGroups {
public:
    MlineGroups(const GroupReader& groups, const RawEntity& entity)
        : m_groups(groups), m_entity(entity) {}

    // A flat switch, one case per group an MLINE has.
    void Read(const Group& group) {
        switch (group.code) {
            case 71:
                // Only the bit of value 2 closes the line: flags 3 close it, flags 1 do not.
                closed = (IntegerOf(m_groups, m_entity, group) & 2) != 0;
                break;
            case 72:
                // The count is checked but not kept; the vertices are those that groups 11 open.
                Count(group, kMaxLoopVertices, "vertex count");
                break;
            case 73:
                elements = Count(group, kMaxMlineElements, "element count");
                break;
            case 11:
                NewVertex(group);
                break;
            case 21:
                Current(group).at.y = NumberOf(m_groups, m_entity, group);
                break;
            case 31:
                Current(group).at.z = NumberOf(m_groups, m_entity, group);
                break;
            case 13:
                Current(group).miter.x = NumberOf(m_groups, m_entity, group);
                break;
            case 23:
                Current(group).miter.y = NumberOf(m_groups, m_entity, group);
                break;
            case 33:
                Current(group).miter.z = NumberOf(m_groups, m_entity, group);
                break;
            case 74:
                NewElement(group);
                break;
            case 41:
                Parameter(group, m_lineLeft, "74");
                break;
            case 75:
                m_fillLeft = Count(group, kMaxMlineParameters, "fill parameter count");
                break;
            case 42:
                Parameter(group, m_fillLeft, "75");
                break;
            default:
                break;
        }
    }

    bool closed = false;
    std::size_t elements = 0;
    std::vector<MlineVertex> vertices;

private:
    std::size_t Count(const Group& group, std::size_t most, const std::string& what) const {
        const std::int64_t count = IntegerOf(m_groups, m_entity, group);
        // The sign is tested before the cast, since -1 as an unsigned number would be huge and the
        // message would rest on the upper bound alone.
        if (count < 0 || static_cast<std::uint64_t>(count) > most) {
            FailAt(m_groups, m_entity, group.line,
                   what + " " + std::to_string(count) + " beyond " + std::to_string(most));
        }
        return static_cast<std::size_t>(count);
    }

    MlineVertex& Current(const Group& group) {
        if (vertices.empty()) {
            FailAt(m_groups, m_entity, group.line,
                   "group " + std::to_string(group.code) + " before a vertex (group 11)");
        }
        return vertices.back();
    }

    void NewVertex(const Group& group) {
        // Bounds vertices times elements before the vertex is added: with 4 elements, the tenth
        // vertex tests 10 * 4 = 40 against kMaxDxfKept. An element count still 0 is taken as 1, so
        // that the product keeps bounding the vertices.
        const std::size_t elementsEach = std::max<std::size_t>(elements, 1);
        if (vertices.size() >= kMaxLoopVertices ||
            (vertices.size() + 1) * elementsEach > kMaxDxfKept) {
            FailAt(m_groups, m_entity, group.line,
                   "more than " + std::to_string(kMaxLoopVertices) + " vertices or " +
                       std::to_string(kMaxDxfKept) + " element points");
        }
        vertices.emplace_back();
        vertices.back().at.x = NumberOf(m_groups, m_entity, group);
        // Countdowns left from the previous vertex end here, so a group 41 or 42 needs a new group
        // 74 or 75 first.
        m_lineLeft = m_fillLeft = 0;
    }

    void NewElement(const Group& group) {
        MlineVertex& vertex = Current(group);
        if (vertex.offsets.size() >= kMaxMlineElements) {
            FailAt(m_groups, m_entity, group.line,
                   "more than " + std::to_string(kMaxMlineElements) + " elements at a vertex");
        }
        m_lineLeft = Count(group, kMaxMlineParameters, "parameter count");
        m_firstParameter = true;
        // The offset is stored at once as 0, so an element with a parameter count of 0 still holds
        // its place and the later ones keep their index.
        vertex.offsets.push_back(0.0);
    }

    // Counts down `left`, which is the caller's m_lineLeft or m_fillLeft. Every value must be a
    // number, but only an element's first group 41 is kept: after a group 74 of 2, the values 1.5
    // and 0 leave the offset at 1.5.
    void Parameter(const Group& group, std::size_t& left, const char* countCode) {
        if (left == 0) {
            FailAt(m_groups, m_entity, group.line,
                   "group " + std::to_string(group.code) + " beyond its group " + countCode +
                       "'s count");
        }
        --left;
        const double value = NumberOf(m_groups, m_entity, group);
        if (group.code == 41 && m_firstParameter) {
            // A nonzero m_lineLeft means NewElement has run since the last NewVertex, so both
            // back() calls find an entry.
            vertices.back().offsets.back() = value;
            m_firstParameter = false;
        }
    }

    const GroupReader& m_groups;
    const RawEntity& m_entity;
    std::size_t m_lineLeft = 0;
    std::size_t m_fillLeft = 0;
    bool m_firstParameter = false;
};

// Moves from the vertex along its miter by the element's offset: at (10, 0) with miter (0, 1) and
// offset 2.5 the point is (10, 2.5). `element` must be below the vertex's offset count.
Point3 ElementPoint(const MlineVertex& vertex, std::size_t element) {
    const double offset = vertex.offsets[element];
    return {vertex.at.x + vertex.miter.x * offset, vertex.at.y + vertex.miter.y * offset,
            vertex.at.z + vertex.miter.z * offset};
}

}  // namespace

std::optional<Shape> Mline(const DecodeContext& context, const RawEntity& entity) {
    MlineGroups mline(context.groups, entity);
    for (const Group& group : entity.groups) {
        mline.Read(group);
    }
    const std::vector<MlineVertex>& vertices = mline.vertices;
    if (vertices.size() < 2) {
        context.Skip(entity, "fewer than two vertices");
        return std::nullopt;
    }
    // Past this check every vertex has an offset for each element index, which the unchecked
    // indexing in ElementPoint relies on.
    if (mline.elements == 0 ||
        std::any_of(vertices.begin(), vertices.end(),
                    [&](const MlineVertex& v) { return v.offsets.size() != mline.elements; })) {
        context.Skip(entity, "its vertices' elements are not its element count (group 73)");
        return std::nullopt;
    }
    const double z = ElementPoint(vertices.front(), 0).z;
    bool level = true;
    for (const MlineVertex& v : vertices) {
        for (std::size_t e = 0; e < mline.elements; ++e) {
            // The comparison is exact and covers the elements' points rather than the vertices
            // alone, since a miter with a z part can lift an element off the vertex's elevation.
            level = level && ElementPoint(v, e).z == z;
        }
    }
    if (!level && !TakeTilted(context, entity, "an MLINE not at one elevation")) {
        return std::nullopt;
    }
    Shape shape;
    shape.kind = Shape::Kind::kSegments;
    // Four vertices give 3 runs when open and 4 when closed, the last going from vertex 3 back to
    // vertex 0 through the modulo below.
    const std::size_t runs = mline.closed ? vertices.size() : vertices.size() - 1;
    for (std::size_t i = 0; i < runs; ++i) {
        const MlineVertex& from = vertices[i];
        const MlineVertex& to = vertices[(i + 1) % vertices.size()];
        for (std::size_t e = 0; e < mline.elements; ++e) {
            const Point3 a = ElementPoint(from, e);
            const Point3 b = ElementPoint(to, e);
            // Only x and y are compared, so a line that rises straight up is dropped like one of
            // no length: in the plan both are a point.
            if (a.x != b.x || a.y != b.y) {
                shape.segments.push_back({a.x, a.y, b.x, b.y, 0.0});
            }
        }
    }
    if (shape.segments.empty()) {
        context.Skip(entity, "no element line of any length");
        return std::nullopt;
    }
    shape.projected = !level;
    return shape;
}

}  // namespace tamo::tool::dxf
