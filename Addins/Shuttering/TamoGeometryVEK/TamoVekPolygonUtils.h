#pragma once

#include <functional>

#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Box3d.h"
#include "BrelMathInterface/Vector2d.h"
#include "TamoGeometryVEK/TamoGeometryVEK_export.h"

/// The shuttering add-in's planar polygon helpers, built on the platform (namespace brel).
namespace tamo {

using brel::Box3d;
using brel::CurveList;
using brel::ICurve2d;
using brel::IPolyCurve;
using brel::IPolygon;
using brel::OwnerPtr;
using brel::Vector2d;

/// Visits one curve: (curve, loop index, curve index within the loop). The curve pointer may be
/// null and is valid only during the call. Return true to go on, false to end the whole visit.
using CurveVisitor = std::function<bool(const ICurve2d*, int, int)>;

/// Planar polygon helpers for the shuttering add-in. The class holds no data: any instance,
/// a temporary included, serves, on any thread, as far as the platform objects passed in allow.
///
/// Rules that every operation keeps:
/// - A `const IPolygon*` stays the caller's and may be null (meaning: no polygon). Only const
///   platform operations are called on it; nothing keeps a pointer to it.
/// - An owner reference given to a static operation stays the caller's: the owned object may be
///   changed in place, the owner itself is never reset, replaced or released.
/// - Loops and curves are worked on as owned copies, all released before the call returns, on
///   every path; what a CurveList result holds belongs to the caller.
/// - Failures give a neutral result (false, 0, -1, an empty list, the zero vector, the default
///   box), and some of them a warning to brel::DebugMessageMgr, as each operation tells.
/// - Nothing is caught: an exception from the platform, from the warning service or from a
///   visitor passes to the caller after everything held has been released.
/// - Out parameters are written only on success.
///
/// Construction, copying and destruction do nothing; the two assignments return *this.
class TamoPolygonUtil {
public:
    /// Does nothing: there is no data.
    TamoPolygonUtil() = default;
    /// Does nothing: there is no data to copy.
    TamoPolygonUtil(const TamoPolygonUtil&) = default;
    /// Does nothing: there is no data to move.
    TamoPolygonUtil(TamoPolygonUtil&&) = default;
    /// Does nothing: there is no data.
    ~TamoPolygonUtil() = default;

    /// Returns *this: there is no data to assign.
    TAMO_GEOMETRY_VEK_API TamoPolygonUtil& operator=(const TamoPolygonUtil& other);
    /// Returns *this: there is no data to move.
    // Exported without noexcept, as add-ins bind to it.
    // NOLINTNEXTLINE(performance-noexcept-move-constructor)
    TAMO_GEOMETRY_VEK_API TamoPolygonUtil& operator=(TamoPolygonUtil&& other);

    /// Curve count of loop `loopIndex`, exactly as the platform gives it; 0 for a null polygon,
    /// an index outside [0, loop count) or a loop the platform does not supply. No warning.
    TAMO_GEOMETRY_VEK_API int GetLoopCurveCount(const IPolygon* pPolygon, int loopIndex) const;

    /// Box of loop `loopIndex`; the default (empty) Box3d where there is no such loop. No warning.
    TAMO_GEOMETRY_VEK_API Box3d GetLoopBox(const IPolygon* pPolygon, int loopIndex) const;

    /// The platform's orientation of loop `loopIndex`; false where there is no such loop.
    TAMO_GEOMETRY_VEK_API bool IsLoopAnticlockwise(const IPolygon* pPolygon, int loopIndex) const;

    /// The platform's own rectangle test of loop `loopIndex`; false where there is no such loop.
    /// `tolerance` is accepted for callers' sake and not used: every value gives the same answer.
    TAMO_GEOMETRY_VEK_API bool IsLoopRectangle(const IPolygon* pPolygon, int loopIndex,
                                               double tolerance) const;

    /// True when the polygon has exactly one loop and the platform calls it a rectangle; false
    /// for a null polygon and for any other loop count. `tolerance` is not used.
    TAMO_GEOMETRY_VEK_API bool IsRectangle(const IPolygon* pPolygon, double tolerance) const;

    /// Centroid of loop `loopIndex` taken alone, as the only loop of a temporary polygon; the
    /// other loops play no part. Returns the platform's answer. Where there is no such loop it
    /// returns false, leaving `centroid` as it was; where the platform fails, `centroid` holds
    /// whatever the platform left in it.
    TAMO_GEOMETRY_VEK_API bool GetCentroid(const IPolygon* pPolygon, int loopIndex,
                                           Vector2d& centroid) const;

    /// Owned copies of the curves of loop `loopIndex`, in loop order, unfiltered. An empty list
    /// with warning "pIPolygon为空" for a null polygon, or "pLoop为空" where there is no such loop;
    /// a loop without curves gives an empty list silently.
    TAMO_GEOMETRY_VEK_API CurveList GetLoopCurves(const IPolygon* pPolygon, int loopIndex) const;

    /// Owned copies of the curves of all loops, loop after loop. A null polygon gives an empty
    /// list silently; each loop the platform does not supply is skipped with warning "pLoop为空".
    TAMO_GEOMETRY_VEK_API CurveList GetAllCurves(const IPolygon* pPolygon) const;

    /// Sum of the curve counts of all loops; 0 for a null polygon; a loop the platform does not
    /// supply counts 0. No warning.
    TAMO_GEOMETRY_VEK_API int GetCurveCount(const IPolygon* pPolygon) const;

    /// Regularises the caller's polygon in place (length tolerance Constants::MIN_MODEL_SIZE,
    /// angle tolerance Constants::ANGLE_EPS), then counts the curves of loop `loopIndex`. The
    /// index is checked against the loop count from before regularising. Returns -1, without
    /// regularising, for an empty owner or an index outside [0, loop count); -1, after
    /// regularising, where the regularised polygon has no loop at the index. No warning.
    TAMO_GEOMETRY_VEK_API static int GetCurvesCount4LoopInPolygon(OwnerPtr<IPolygon>& opPolygon,
                                                                  int loopIndex);

    /// Calls `visitor` for every curve of every loop, in loop order and then curve order, until it
    /// returns false. Each curve is an owned copy that lives for its one call only; a curve the
    /// platform does not supply is passed as null. A null polygon does nothing; each loop the
    /// platform does not supply is skipped with warning "pLoop为空". An empty visitor throws
    /// std::bad_function_call at the first curve to visit.
    TAMO_GEOMETRY_VEK_API void TraverseAllCurves(const IPolygon* pPolygon,
                                                 CurveVisitor visitor) const;

    /// Direction of the longest curve of loop `loopIndex`: the tangent at the middle of its
    /// parameter range, as the platform gives it (not normalised). A curve replaces the running
    /// choice only when it is longer by strictly more than the tolerance, which is
    /// Constants::MIN_MODEL_SIZE, or, when that is zero, max(1e-12, |length| * 1e-12) of the
    /// curve in hand. So the first of nearly equal curves wins, and a curve no longer than the
    /// tolerance is never chosen. Returns false, leaving `direction` untouched, when no curve was
    /// chosen: with the warnings of GetLoopCurves for a missing polygon or loop, none for a loop
    /// without curves, "item为空" for each list entry without a curve and "pMaxLenCurve为空" when
    /// curves were there but none was chosen.
    TAMO_GEOMETRY_VEK_API bool GetLongEdgeDir(const IPolygon* pPolygon, int loopIndex,
                                              Vector2d& direction) const;

    /// End tangent of curve 0 of loop 0, unchanged. Vector2d::Zero where there is none: silently
    /// where loop 0 is missing, with "pLoop为空" where it has no curves and "pCurve为空" where the
    /// platform does not supply curve 0.
    TAMO_GEOMETRY_VEK_API Vector2d GetFirstCurvetEndTangent(const IPolygon* pPolygon) const;

    /// Closes an open loop by appending a straight segment from the end point of its last curve to
    /// the start point of its first (a zero-length one included), then checks the loop's box:
    /// true when both its X and Y extents exceed Constants::LENGTH_EPS. A loop the platform
    /// reports closed is not changed. Returns false with one warning: "opLoop指针为空" for an
    /// empty owner or a loop without curves, "第一个或最后一个曲线指针为空" where the first or
    /// last curve is not supplied (the loop is then unchanged), "窄边小于1mm" for a box too narrow
    /// or with a NaN extent (an appended segment stays). The owner itself is never changed.
    TAMO_GEOMETRY_VEK_API static bool MakeCurveClosed(OwnerPtr<IPolyCurve>& opLoop);
};

}  // namespace tamo
