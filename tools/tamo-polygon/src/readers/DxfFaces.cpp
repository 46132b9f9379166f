/*
 * Turns a SOLID or 3DFACE into one closed loop in plan. Its corners are gathered by group code,
 * reordered for a SOLID and tested for one elevation, which settles whether the face is tilted.
 * Each corner then goes to the plan through either the exact transform or a tilted OCS with z
 * dropped. A face that gives no loop returns nothing after a skip note.
 */
#include "readers/DxfFaces.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "readers/DxfFlat.h"

namespace tamo::tool::dxf {

namespace {

// Points 10-13 (x), 20-23 (y), 30-33 (z), the fourth the third again where the entity has none.
std::array<Point3, 4> CornersOf(const GroupReader& groups, const RawEntity& entity) {
    std::array<Point3, 4> p{};
    bool fourth = false;
    for (const Group& group : entity.groups) {
        // Code 21 gives axis 2 and corner 1: the y of the second point.
        const int axis = group.code / 10;
        const int corner = group.code % 10;
        // Codes such as 14 or 29 lie within 10 to 33 but name no corner; passing them over also
        // keeps the index below 4.
        if (group.code < 10 || group.code > 33 || corner > 3) {
            continue;
        }
        const double value = NumberOf(groups, entity, group);
        Point3& point = p.at(static_cast<std::size_t>(corner));
        (axis == 1 ? point.x : axis == 2 ? point.y : point.z) = value;
        fourth = fourth || corner == 3;
    }
    if (!fourth) {
        p[3] = p[2];
    }
    return p;
}

}  // namespace

std::optional<Shape> Face(const DecodeContext& context, const RawEntity& entity) {
    const bool solid = entity.type == "SOLID";
    std::array<Point3, 4> p = CornersOf(context.groups, entity);
    if (solid) {
        std::swap(p[2], p[3]);  // a SOLID's outline runs 1, 2, 4, 3
    }
    const bool level =
        std::all_of(p.begin(), p.end(), [&](const Point3& q) { return q.z == p[0].z; });
    // A 3DFACE's points are world points; a SOLID's are in its OCS.
    const std::optional<Transform> exact =
        solid ? ExtrusionOf(context.groups, entity) : std::optional<Transform>(Transform{});
    const bool tilted = !level || !exact;
    if (tilted && !TakeTilted(context, entity, solid ? "a tilted SOLID" : "a tilted 3DFACE")) {
        return std::nullopt;
    }
    std::optional<Ocs> ocs;
    // Exactly one of ocs and exact is used below: exact is read only where ocs is empty, and this
    // branch fills ocs or leaves.
    if (solid && !exact) {
        ocs = TiltedOcsOf(context, entity);
        if (!ocs) {
            return std::nullopt;
        }
    }
    Shape shape;
    shape.loop.closed = true;
    std::vector<PlanVertex>& v = shape.loop.vertices;
    for (const Point3& q : p) {
        PlanVertex plan;
        if (ocs) {
            const Point3 w = ocs->ToWorld(q);
            plan = {w.x, w.y, 0.0};
        } else {
            exact->Apply(q.x, q.y, plan.x, plan.y);
        }
        // Compared after mapping, so corners that stand one above the other merge too.
        if (v.empty() || v.back().x != plan.x || v.back().y != plan.y) {
            v.push_back(plan);
        }
    }
    // The loop closes itself, so corners A, B, C, A must leave three vertices, not an edge of no
    // length.
    if (v.size() > 1 && v.back().x == v.front().x && v.back().y == v.front().y) {
        v.pop_back();
    }
    if (v.size() < 3) {
        context.Skip(entity, "fewer than three points in plan");
        return std::nullopt;
    }
    shape.face = true;
    shape.projected = tilted;
    return shape;
}

}  // namespace tamo::tool::dxf
