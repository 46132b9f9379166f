#pragma once

#include "BrelGeometryInterface/ICurve2d.h"
#include "BrelMathInterface/Box3d.h"

namespace brel {

/// A loop: an ordered chain of curves. Curve i normally ends where curve i + 1 starts, but the
/// chain is taken as given: nothing is checked or repaired on AppendCurve. Tolerances are the
/// platform's Constants, read at each call. Model units: millimetres.
///
/// Copies are independent: GetCurve, GetCurves and Clone hand out objects that no later change
/// of this loop affects, and whose changes never reach this loop. GetCurve and GetCurves hand out
/// curve objects of their own; a loop from Clone (or IPolygon::GetLoop) may share its storage
/// with this one until either changes, so that such a copy costs O(1) whatever the loop's size.
/// Distinct loops, copies or not, may be used on different threads at once.
///
/// Accuracy: for a loop of finite coordinates, the signed area is within 1e-13 of the square of
/// the loop's size (the larger side of its box), and the box and the centroid (IPolygon) within
/// 1e-13 of its size plus the rounding of their own coordinates (4 units of 2^-52 of the largest
/// coordinate's magnitude), at every bulge and for loops anywhere in the double range: area and
/// moments are summed relative to the loop's first point and, where the plain sums would overflow
/// or underflow, in a power of two of the loop's size. The area itself, in mm^2, is +-inf where it
/// exceeds the largest double and rounds to 0 below the smallest; orientation and centroid are
/// decided in the scaled units all the same.
class BREL_GEOMETRY_API IPolyCurve {
public:
    virtual ~IPolyCurve();

    /// A new, empty, open loop (never empty owner).
    static OwnerPtr<IPolyCurve> Create();

    /// Number of curves, >= 0.
    virtual int GetCurveCount() const = 0;
    /// An owned copy of curve `index`; an empty owner for an index outside [0, count).
    virtual OwnerPtr<ICurve2d> GetCurve(int index) const = 0;
    /// Appends owned copies of all curves to `curves` in loop order; entries already in the list
    /// stay. Returns true (false only where an implementation cannot deliver the copies).
    virtual bool GetCurves(CurveList& curves) const = 0;
    /// Makes `curve` the loop's last curve; the loop owns it from the call on, whatever happens.
    /// An empty owner or a curve type the implementation does not know is dropped and answers
    /// false. Any ILine2d is read through its start and end points; the platform's own arcs are
    /// taken as they are (an arc from a bulge keeps its exact ends and bulge), another
    /// implementation's IArc2d through its center, radius and angles, as IArc2d::Create would.
    virtual bool AppendCurve(OwnerPtr<ICurve2d> curve) = 0;
    /// True when the loop has curves and the end point of the last lies within
    /// Constants::LENGTH_EPS (distance <= LENGTH_EPS) of the start point of the first. False for
    /// an empty loop and for non-finite points.
    virtual bool IsClosed() const = 0;
    /// True when the signed area (arcs' circular segments included; an open chain is taken as
    /// closed by a straight segment from its end back to its start, and a curve that ends away
    /// from where the next starts as joined to it by a straight segment) is positive:
    /// anticlockwise in the y-up plane. False for a zero, NaN or negative area and for an empty
    /// loop; an area up to Constants::MIN_MODEL_SIZE squared counts as zero, so that rounding in a
    /// degenerate loop does not decide. Right for every loop of finite coordinates, however large
    /// or small (a square at 1e300, a 1 mm square at 1e15); false for any non-finite coordinate.
    virtual bool IsAnticlockwise() const = 0;
    /// True for a closed loop of exactly four straight sides, each starting within
    /// Constants::LENGTH_EPS of where the one before ends, each corner a right angle within
    /// Constants::ANGLE_EPS, opposite sides of equal length within Constants::LENGTH_EPS, and
    /// sides longer than Constants::LENGTH_EPS. Rotated rectangles count, in either direction.
    virtual bool IsRectangle() const = 0;
    /// The tight box of all curves (the arcs' extreme points included); the Z extent is 0. An
    /// empty loop gives the default (empty) box. NaN coordinates are left out of the box, each on
    /// its own (a point (NaN, 5) still counts with y = 5), and a loop without an x or a y other
    /// than NaN gives the default box too. Infinite coordinates count: the box then says so with
    /// an infinite bound (and a loop whose only y is +inf has min y = max y = +inf, a NaN height).
    virtual Box3d GetBox() const = 0;
    /// An owned, independent copy (see above), never empty.
    virtual OwnerPtr<IPolyCurve> Clone() const = 0;

protected:
    /// For implementations; the interface itself holds no data.
    IPolyCurve() = default;
    /// Copies nothing of the interface's own; for an implementation's copy (see Clone).
    IPolyCurve(const IPolyCurve&) = default;
    /// Assigns nothing of the interface's own; for an implementation's assignment.
    IPolyCurve& operator=(const IPolyCurve&) = default;
};

}  // namespace brel
