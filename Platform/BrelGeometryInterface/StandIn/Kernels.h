#pragma once

#include <cstddef>

#include "Arc2d.h"

namespace brel::standin {

// The hot loops of a loop's measures, over its flat coordinate arrays x[0, n), y[0, n) (see
// PolyCurve): sixteen independent accumulators each (Lanes.h), held in the widest vector
// registers the machine has. Every set gives the same bits for the same arrays; they differ only
// in speed.
//
// Error bounds: each side's term is rounded as a scalar sum rounds it, and the n terms are
// summed in sixteen lanes and then pairwise, which carries at most n - 1 roundings of the largest
// partial sum: the bound of IPolyCurve.h, as for a running sum.
struct KernelSet {
    const char* name;  // "avx512f", "avx2", or "baseline" (what the build targets by default)

    // Extends [low, high] over v[0, n): NaN is skipped by the way it compares (NaN never compares
    // less or greater), infinities count.
    void (*extend)(const double* v, std::size_t n, double& low, double& high) noexcept;

    // Twice the signed area of the polygon through the n >= 2 points, closed back to the first:
    // the shoelace sum regrouped as the sum over the points of (x[i] - x[0]) * (y[i + 1] -
    // y[i - 1]) (indices round the loop), one product a point, taken relative to the first point
    // so that the products stay at the loop's size. Each term is rounded three times, as the
    // cross product of two relative points is. 0 for fewer than two points.
    double (*twiceAreaAboutFirst)(const double* x, const double* y, std::size_t n) noexcept;

    // Area and first moments about (rx, ry) of the polygon through the n >= 1 points, closed
    // back to the first (Green's theorem, one side at a time), with each point taken as the
    // plain difference p - (rx, ry).
    AreaMoments (*momentsAbout)(const double* x, const double* y, std::size_t n, double rx,
                                double ry) noexcept;
};

// The set the stand-in's loops use: the widest this machine runs (chosen at the first call),
// unless UseKernelSet (StandInMeasures.h) chose another.
const KernelSet& ActiveKernels() noexcept;

// As KernelSet::momentsAbout, with the points taken as (p - (rx, ry)) / unit for a power of two
// `unit`, rounded once as Relative rounds them: the rare path of loops at the ends of the double
// range, in the baseline set only (its bits are the same as any set's would be).
AreaMoments MomentsAboutScaled(const double* x, const double* y, std::size_t n, double rx,
                               double ry, double unit) noexcept;

}  // namespace brel::standin
