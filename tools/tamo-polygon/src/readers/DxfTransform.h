#pragma once

// How a drawing's coordinates are moved between the systems it nests: an entity's own (its
// extrusion), a block's, the drawing's.
namespace tamo::tool::dxf {

// Angles in a drawing (an arc's, an insert's rotation) are in degrees, radians times 180 / kPi.
inline constexpr double kPi = 3.14159265358979323846;

// A plane transform p' = (a x + b y + tx, c x + d y + ty), similarities only (rotation, uniform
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

}  // namespace tamo::tool::dxf
