#pragma once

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

// Signed area of a region and its first moments about a reference point, in mm^2 and mm^3.
struct AreaMoments {
    double area = 0.0;
    double momentX = 0.0;  // integral of (x - reference x) over the region
    double momentY = 0.0;

    AreaMoments& operator+=(const AreaMoments& other) noexcept;
};

// Areas up to Constants::MIN_MODEL_SIZE squared count as zero, so that the rounding left in a
// degenerate loop does not decide its orientation or give it a centroid.
double NegligibleArea();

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
    // Signed area and first moments about `reference`, with the same closing rules.
    AreaMoments MomentsAbout(const Vector2d& reference) const;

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
    // Calls `visit` with each curve in unpacked form, in loop order.
    template <class Visit>
    void ForEachRecord(Visit&& visit) const;

    std::vector<Vector2d> m_points;
    std::vector<Break> m_breaks;
    std::vector<ArcRecord> m_arcs;
};

}  // namespace brel::standin
