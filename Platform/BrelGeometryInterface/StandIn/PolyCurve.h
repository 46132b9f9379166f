#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Arc2d.h"
#include "BrelGeometryInterface/IPolyCurve.h"

namespace brel::standin {

// One curve of a loop, unpacked: what the loop takes in, hands out and tidies.
struct CurveRecord {
    Vector2d start;
    Vector2d end;
    std::optional<ArcData> arc;  // empty for a straight line

    double Length() const;
};

// Area and moments in units of 2^exponent mm (the area in 4^exponent mm^2, the moments in
// 8^exponent mm^3), so that loops at either end of the double range neither overflow nor
// underflow on the way.
struct ScaledMoments {
    AreaMoments moments;
    int exponent = 0;

    // The area in mm^2: +-inf where it exceeds the double range.
    double Area() const noexcept;
    // Whether |area| > limit (in mm^2), decided without leaving the scaled units.
    bool AreaExceeds(double limit) const noexcept;
    // The centroid's offset from the reference point, in mm.
    Vector2d CentroidOffset() const noexcept;
};

// Areas up to Constants::MIN_MODEL_SIZE squared count as zero, so that the rounding left in a
// degenerate loop does not decide its orientation or give it a centroid.
double NegligibleArea();

class PolyCurve;

// The total signed area and moments of `count` loops about `reference`: the plain sums where they
// are safely inside the double range (a single pass, the common case), else again in a power of
// two of the loops' joint box. NaN for non-finite points.
ScaledMoments SafeMoments(const PolyCurve* loops, std::size_t count, const Vector2d& reference);

// The stand-in's loop.
//
// Storage, all by value, so that copying a loop (Clone, GetLoop) copies three flat arrays:
// - m_points[i] is the start point of curve i and m_points[count] the end point of the last
//   curve, so a chain whose curves meet exactly costs one point per curve;
// - m_breaks lists the curves that do not end where the next one starts, with their end point
//   (ascending curve index, usually empty);
// - m_arcs lists the curves that are arcs (ascending curve index, empty for straight loops).
// Area, centroid and box are then one pass over m_points, plus a correction per break and per
// arc.
class PolyCurve final : public IPolyCurve {
public:
    int GetCurveCount() const override;
    OwnerPtr<ICurve2d> GetCurve(int index) const override;
    bool GetCurves(CurveList& curves) const override;
    bool AppendCurve(OwnerPtr<ICurve2d> curve) override;
    bool IsClosed() const override;
    bool IsAnticlockwise() const override;
    bool IsRectangle() const override;
    Box3d GetBox() const override;
    OwnerPtr<IPolyCurve> Clone() const override;

    // Appends a curve in unpacked form; false only when the loop is full (INT_MAX curves).
    bool Append(const CurveRecord& curve);
    std::vector<CurveRecord> Records() const;
    CurveRecord RecordAt(int index) const;

    // Start point of the first curve; only for a loop with curves.
    const Vector2d& FirstPoint() const { return m_points.front(); }
    // Signed area (see IsAnticlockwise); 0 for an empty loop, NaN for non-finite points.
    double SignedArea() const;
    // Signed area and first moments about `reference`, with the same closing rules, all in units
    // of `unit` mm (a power of two, so that the scaling is exact): the plain sums for unit 1.
    AreaMoments MomentsAbout(const Vector2d& reference, double unit = 1.0) const;

    // Reads any ILine2d or IArc2d through its interface; nothing for other curves and null.
    static std::optional<CurveRecord> ReadCurve(const ICurve2d* curve);
    static OwnerPtr<ICurve2d> MakeCurve(const CurveRecord& curve);

private:
    struct Break {
        int curveIndex;
        Vector2d end;
    };
    struct ArcRecord {
        int curveIndex;
        ArcData arc;
    };

    Vector2d EndOf(int index) const;
    // The area of a loop of straight curves that meet, as the hot path: the plain sum, where it
    // is safely inside the double range; nothing otherwise.
    std::optional<double> StraightArea() const;
    // Calls `visit` with each curve in unpacked form, in loop order.
    template <class Visit>
    void ForEachRecord(Visit&& visit) const;

    std::vector<Vector2d> m_points;
    std::vector<Break> m_breaks;
    std::vector<ArcRecord> m_arcs;
};

}  // namespace brel::standin
