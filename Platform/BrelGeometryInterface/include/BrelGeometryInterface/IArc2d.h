#pragma once

#include "BrelGeometryInterface/ICurve2d.h"

namespace brel {

/// A circular arc: the points center + radius * (cos a, sin a) for a running from the start angle
/// through the sweep angle. Angles are in radians; a positive sweep runs anticlockwise (y-up), a
/// negative sweep clockwise. Parameter t in [0, GetLength()] is the arc length from the start; the
/// length is radius * |sweep| up to the rounding of the end points (see Create).
class BREL_GEOMETRY_API IArc2d : public ICurve2d {
public:
    ~IArc2d() override;

    /// The centre of the arc's circle (see Create and CreateFromBulge for what it reports).
    virtual Vector2d GetCenter() const = 0;
    /// The radius of the arc's circle.
    virtual double GetRadius() const = 0;
    /// The angle of the start point seen from the centre.
    virtual double GetStartAngle() const = 0;
    /// The angle the arc turns through. Signed, in [-2 pi, 2 pi].
    virtual double GetSweepAngle() const = 0;

    /// An owned arc, never empty. `radius` must be positive and |sweepAngle| at most 2 pi for a
    /// real arc; other values are kept as given (the getters return them) and the arc answers:
    /// - radius 0 or sweep 0: length 0, every point the start point, tangent (0, 0);
    /// - a negative radius, |sweep| > 2 pi or any non-finite value (or end points beyond the
    ///   double range): NaN length, points and tangents.
    ///
    /// The getters return the four numbers exactly. The end points are computed once from them,
    /// so they carry the rounding of the centre's coordinates and of the radius (for a radius 1e15
    /// times the chord, a tenth of the chord); a minor arc (|sweep| <= pi) is then the arc through
    /// those end points with bulge tan(sweep / 4), a major one the given circle, and everything
    /// else it answers is exact for that arc (see IPolyCurve.h for the bound).
    static OwnerPtr<IArc2d> Create(const Vector2d& center, double radius, double startAngle,
                                   double sweepAngle);

    /// The arc from `start` to `end` with the CAD bulge convention: bulge = tan(sweep / 4), so
    /// a positive bulge turns anticlockwise, 1 is a half circle and |bulge| < 1 a minor arc.
    /// A bulge of exactly 0, exactly coinciding ends, ends more than the largest double apart or
    /// non-finite input give a straight ILine2d from `start` to `end` instead, which is why the
    /// result is a general curve; that line is the platform's own, made without an installed line
    /// factory (see CreationSeam.h). So does a bulge of magnitude below 2^-53: that arc departs
    /// from its chord by less than 2^-54 of the chord's length, and is the chord to the last bit.
    /// The arc keeps `start`, `end` and `bulge` exactly: its end points are `start` and `end`, and
    /// its length, points, tangents and (in a loop) box, area and moments come from them, without
    /// going through its centre, to within the bound of IPolyCurve.h at every bulge. The getters
    /// report the circle through the ends, rounded: its radius grows as the bulge nears 0 (up to
    /// 2^51 times the chord) and its centre lies as far away.
    static OwnerPtr<ICurve2d> CreateFromBulge(const Vector2d& start, const Vector2d& end,
                                              double bulge);

protected:
    /// For implementations; the interface itself holds no data.
    IArc2d() = default;
    /// Copies nothing of the interface's own; for an implementation's copy (see Clone).
    IArc2d(const IArc2d&) = default;
    /// Assigns nothing of the interface's own; for an implementation's assignment.
    IArc2d& operator=(const IArc2d&) = default;
};

}  // namespace brel
