#pragma once

#include "BrelGeometryInterface/ICurve2d.h"

namespace brel {

// A circular arc: the points center + radius * (cos a, sin a) for a running from the start angle
// through the sweep angle. Angles are in radians; a positive sweep runs anticlockwise (y-up), a
// negative sweep clockwise. Parameter t in [0, radius * |sweep|] is the arc length from the start.
class BREL_GEOMETRY_API IArc2d : public ICurve2d {
public:
    ~IArc2d() override;

    virtual Vector2d GetCenter() const = 0;
    virtual double GetRadius() const = 0;
    virtual double GetStartAngle() const = 0;
    // Signed, in [-2 pi, 2 pi].
    virtual double GetSweepAngle() const = 0;

    // An owned arc, never empty. `radius` must be positive and |sweepAngle| at most 2 pi for a
    // real arc; other values are kept as given (the getters return them) and the arc answers:
    // - radius 0 or sweep 0: length 0, every point the start point, tangent (0, 0);
    // - a negative radius, |sweep| > 2 pi or any non-finite value: NaN length, points and
    //   tangents.
    static OwnerPtr<IArc2d> Create(const Vector2d& center, double radius, double startAngle,
                                   double sweepAngle);

    // The arc from `start` to `end` with the CAD bulge convention: bulge = tan(sweep / 4), so
    // a positive bulge turns anticlockwise, 1 is a half circle and |bulge| < 1 a minor arc.
    // A bulge of exactly 0, exactly coinciding ends or non-finite input give a straight ILine2d
    // from `start` to `end` instead, which is why the result is a general curve; that line is the
    // platform's own, made without an installed line factory (see CreationSeam.h).
    // The arc is kept as center, radius and angles, so its end points match `start` and `end`
    // to rounding relative to the radius, which grows as the bulge nears 0.
    static OwnerPtr<ICurve2d> CreateFromBulge(const Vector2d& start, const Vector2d& end,
                                              double bulge);

protected:
    IArc2d() = default;
    IArc2d(const IArc2d&) = default;
    IArc2d& operator=(const IArc2d&) = default;
};

}  // namespace brel
