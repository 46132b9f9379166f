#pragma once

#include "BrelGeometryInterface/IPolyCurve.h"

namespace brel {

/// A polygon: a set of loops, in the order they were added. A hole is a loop that runs opposite to
/// the loop around it, so its signed area subtracts. Model units: millimetres.
class BREL_GEOMETRY_API IPolygon {
public:
    virtual ~IPolygon();

    /// A new polygon without loops (never an empty owner, unless a test replaced the creation,
    /// see CreationSeam.h).
    static OwnerPtr<IPolygon> Create();

    /// Number of loops, >= 0.
    virtual int GetLoopCount() const = 0;
    /// An owned, independent copy of loop `index` (see IPolyCurve.h; O(1) on the stand-in); an
    /// empty owner for an index outside [0, count).
    virtual OwnerPtr<IPolyCurve> GetLoop(int index) const = 0;
    /// Adds an independent copy of `loop` (O(1) for the platform's own loops); the caller keeps
    /// `loop`. A null pointer adds nothing and answers
    /// false. A loop of another implementation is copied through its GetCurves (false, adding
    /// nothing, when that fails), leaving out curves that AppendCurve would drop.
    virtual bool AddLoop(const IPolyCurve* loop) = 0;
    /// Writes the area-weighted centroid of all loops (each loop's signed area, arcs included)
    /// and answers true. Answers false, leaving `centroid` as it was, for a polygon without loops,
    /// with an open or empty loop, with a total signed area of zero (up to
    /// Constants::MIN_MODEL_SIZE squared, as for IPolyCurve::IsAnticlockwise) or with non-finite
    /// input (any NaN or infinite coordinate). Only the sign convention matters: a polygon run
    /// wholly clockwise has the same centroid. For finite input the centroid is finite and within
    /// the bound of IPolyCurve.h, however large or small the polygon (the moments are summed about
    /// the first loop's first point, in a power of two of the polygon's size where needed).
    virtual bool CalculateCentroid(Vector2d& centroid) const = 0;
    /// Tidies the polygon in place, loop by loop: drops curves shorter than `lengthTolerance`,
    /// merges consecutive collinear lines (directions within `angleTolerance`) and consecutive
    /// arcs of one circle, across the closing joint of a closed loop too, and removes loops left
    /// without curves. Answers true when anything changed. In detail:
    /// - Where curves were dropped, the chain is joined up again by moving the end of a line at
    ///   the gap: the next line's start onto the previous curve's end, or else the previous
    ///   line's end onto the next arc's start; between two arcs the short gap stays.
    /// - Two consecutive curves merge only where the second starts within `lengthTolerance` of
    ///   the end of the first. Lines merge when they run the same way within `angleTolerance`
    ///   (measured against the line merged so far); the merged line runs from the first start to
    ///   the last end. Arcs merge when their centers and radii agree within `lengthTolerance`, they
    ///   turn the same way and together sweep at most a full turn (a sum over it by no more than
    ///   `angleTolerance` becomes a full circle).
    /// - The closing joint counts for a loop that IsClosed; a curve merged across it becomes the
    ///   loop's first curve.
    /// - A NaN or negative `lengthTolerance` drops and merges nothing; a NaN `angleTolerance`
    ///   merges no lines. Loops without curves are removed all the same.
    /// - Dropping and merging are repeated until nothing more changes (two lines merged run in a
    ///   new direction, which may be within `angleTolerance` of the line before them), so that
    ///   regularising a regular polygon with the same tolerances changes nothing and answers
    ///   false. The stand-in remembers the tolerances (and Constants::LENGTH_EPS, which decides
    ///   which loops are closed) it was last regularised with until it changes: the same call
    ///   again then costs O(1).
    virtual bool Regularize(double lengthTolerance, double angleTolerance) = 0;
    /// An owned, independent copy, never empty (O(1) on the stand-in: it shares the loops'
    /// storage until either polygon changes).
    virtual OwnerPtr<IPolygon> Clone() const = 0;

protected:
    /// For implementations; the interface itself holds no data.
    IPolygon() = default;
    /// Copies nothing of the interface's own; for an implementation's copy (see Clone).
    IPolygon(const IPolygon&) = default;
    /// Assigns nothing of the interface's own; for an implementation's assignment.
    IPolygon& operator=(const IPolygon&) = default;
};

}  // namespace brel
