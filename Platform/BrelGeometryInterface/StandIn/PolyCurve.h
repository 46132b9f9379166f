#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Arc2d.h"
#include "BrelGeometryInterface/IPolyCurve.h"
#include "SharedBlock.h"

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

// The stand-in's loop: a handle to its data, shared with its copies until one of them changes
// (see SharedBlock), so that Clone, IPolygon::GetLoop and IPolygon::AddLoop cost O(1) whatever
// the loop's size. Every mutator writes through Data(), the one place that detaches.
//
// The data, in one block:
// - x[i], y[i] are the start point of curve i and x[count], y[count] the end point of the last
//   curve, so a chain whose curves meet exactly costs one point per curve, in two flat arrays
//   that the kernels (box, area, moments) read with independent accumulators;
// - breaks lists the curves that do not end where the next one starts, with their end point
//   (ascending curve index, usually empty);
// - arcs lists the curves that are arcs (ascending curve index, empty for straight loops).
// Area, centroid and box are then one pass over the points, plus a correction per break and per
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
    Vector2d FirstPoint() const { return Point(0); }
    // Signed area (see IsAnticlockwise); 0 for an empty loop, NaN for non-finite points.
    double SignedArea() const;
    // Signed area and first moments about `reference`, with the same closing rules, all in units
    // of `unit` mm (a power of two, so that the scaling is exact): the plain sums for unit 1.
    AreaMoments MomentsAbout(const Vector2d& reference, double unit = 1.0) const;

    // Whether this loop and `other` share one block of data (neither has changed since one was
    // copied from the other).
    bool SharesDataWith(const PolyCurve& other) const { return m_data.SharesWith(other.m_data); }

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
    struct LoopData {
        std::vector<double> x;
        std::vector<double> y;
        std::vector<Break> breaks;
        std::vector<ArcRecord> arcs;
    };

    const LoopData& View() const noexcept { return m_data.Read(); }
    // The data for writing, detached from every copy.
    LoopData& Data() { return m_data.Mutable(); }
    std::size_t PointCount() const noexcept { return View().x.size(); }
    Vector2d Point(std::size_t i) const { return {View().x[i], View().y[i]}; }
    Vector2d EndOf(int index) const;
    // The area of a loop of straight curves that meet, as the hot path: the plain sum, where it
    // is safely inside the double range; nothing otherwise.
    std::optional<double> StraightArea() const;
    // Calls `visit` with each curve in unpacked form, in loop order.
    template <class Visit>
    void ForEachRecord(Visit&& visit) const;

    SharedBlock<LoopData> m_data;
};

}  // namespace brel::standin
