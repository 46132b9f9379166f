/*
 * Turns built loops into lengths, extents and areas, then sums these per input and layer. The
 * figures build on each other: MeasureLoop must have filled every loop's report before
 * MeasurePolygon combines them, and the totals read only what MeasurePolygon left in the polygon's
 * report. A missing area or extent stays an empty optional throughout, so it is never mistaken for
 * a measured zero.
 */
#include "analysis/Quantities.h"

#include <algorithm>
#include <cmath>

#include "BrelGeometryInterface/ICurve2d.h"
#include "loops/LoopGeometry.h"

namespace tamo::tool {

namespace {

std::optional<Box2d> ToBox(const brel::Box3d& box) {
    if (box.IsEmpty()) {
        return std::nullopt;
    }
    return Box2d{Vector2d(box.GetMin().GetX(), box.GetMin().GetY()),
                 Vector2d(box.GetMax().GetX(), box.GetMax().GetY())};
}

}  // namespace

void MeasureLoop(const brel::IPolyCurve& loop, const PlanLoop& planLoop, LoopReport& report) {
    brel::CurveList curves;
    loop.GetCurves(curves);
    double length = 0.0;
    for (const brel::OwnerPtr<brel::ICurve2d>& curve : curves) {
        if (curve) {
            length += curve->GetLength();
        }
    }
    report.perimeter = length;
    report.extent = ToBox(loop.GetBox());
    report.signedArea =
        planLoop.closed ? std::optional<double>(SignedArea(planLoop)) : std::nullopt;
}

void MeasurePolygon(PolygonReport& report) {
    report.edgeLength = 0.0;
    report.extent.reset();
    // Starts false without loops, so such a polygon gets no net area rather than 0.
    bool allClosed = !report.loops.empty();
    double net = 0.0;
    for (const LoopReport& loop : report.loops) {
        report.edgeLength += loop.perimeter;
        report.extent = Union(report.extent, loop.extent);
        if (!loop.signedArea) {
            // An open loop rules out the net area, yet its length and extent above still count.
            allClosed = false;
            continue;
        }
        const double size = std::fabs(*loop.signedArea);
        // Signed areas of -100 (loop 0), 20 and -10 give 100 - 20 - 10 = 70.
        net += loop.index == 0 ? size : -size;
    }
    report.netArea = allClosed ? std::optional<double>(net) : std::nullopt;
}

std::optional<Box2d> Union(const std::optional<Box2d>& a, const std::optional<Box2d>& b) {
    if (!a || !b) {
        // With both missing this returns `b`, itself empty; so a running extent can start from
        // nothing.
        return a ? a : b;
    }
    return Box2d{
        Vector2d(std::min(a->min.GetX(), b->min.GetX()), std::min(a->min.GetY(), b->min.GetY())),
        Vector2d(std::max(a->max.GetX(), b->max.GetX()), std::max(a->max.GetY(), b->max.GetY()))};
}

void QuantityTotals::Add(const PolygonReport& report) {
    ++polygons;
    loops += report.loops.size();
    if (report.netArea) {
        netArea += *report.netArea;
    } else {
        ++withoutArea;
    }
    edgeLength += report.edgeLength;
    extent = Union(extent, report.extent);
}

void TotalsByInput::Add(const PolygonReport& report) {
    // Only the latest input is compared: a source that returns after another one gets a second
    // entry.
    if (m_inputs.empty() || m_inputs.back().source != report.source) {
        m_inputs.push_back(InputTotals{report.source, {}, {}});
    }
    InputTotals& input = m_inputs.back();
    input.totals.Add(report);
    const auto layer =
        std::find_if(input.layers.begin(), input.layers.end(),
                     [&](const LayerTotals& entry) { return entry.layer == report.layer; });
    if (layer == input.layers.end()) {
        input.layers.push_back(LayerTotals{report.layer, {}});
        // Goes through back(), since push_back has invalidated `layer`.
        input.layers.back().totals.Add(report);
    } else {
        layer->totals.Add(report);
    }
}

}  // namespace tamo::tool
