/*
 * Computes the bounding range, the doubled area and the area moments of a loop's coordinate
 * arrays, sixteen lanes at a time. Each algorithm is written once as a template over the vector
 * type, and a macro wraps it in plain functions compiled for one instruction set. The wrappers are
 * grouped into constant tables, which a one-time processor probe lists widest first. Callers reach
 * them through an atomic pointer that the first use fills in and a choice by name can replace. The
 * scaled moments bypass that table and run the baseline form directly.
 */
#include "Kernels.h"

#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "Lanes.h"
#include "StandInMeasures.h"

// The wider sets need the instruction set chosen per function and at run time (GCC and Clang on
// x86-64). Not on Windows: there GCC does not align the stack for the spills of 32- and 64-byte
// registers.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define BREL_WIDE_KERNELS 1
#else
#define BREL_WIDE_KERNELS 0
#endif

// As in Lanes.h: the vectors pass between this file's inlined functions only.
#if defined(__clang__)
#if __has_warning("-Wpsabi")
#pragma clang diagnostic ignored "-Wpsabi"
#endif
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace brel::standin {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

#if defined(__GNUC__)
using Pair = double __attribute__((vector_size(16)));
#else
using Pair = double;  // sixteen scalars
#endif

// Whole blocks of sixteen go through the lanes and the rest through scalars: for n = 35, two
// blocks cover elements 0 to 31 and the scalar loop takes 32 to 34. The incoming low and high take
// part too, so calls can be chained, and n = 0 leaves both as they were.
template <class V>
BREL_LANES_INLINE void Extend(const double* v, std::size_t n, double& low, double& high) noexcept {
    using L = Lanes<V>;
    L lows = L::Fill(kInf);
    L highs = L::Fill(-kInf);
    std::size_t i = 0;
    for (; i + kLaneCount <= n; i += kLaneCount) {
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < L::kParts; ++p) {
            const V value = LoadVector<V>(v + i + p * L::kWidth);
            // The new value must stay the first argument. With the arguments swapped, a NaN would
            // fail the comparison and be taken as the bound.
            lows.Part(p) = MinOf(value, lows.Part(p));
            highs.Part(p) = MaxOf(value, highs.Part(p));
        }
    }
    for (; i < n; ++i) {
        low = v[i] < low ? v[i] : low;
        high = v[i] > high ? v[i] : high;
    }
    double lowLanes[kLaneCount];
    double highLanes[kLaneCount];
    lows.Store(lowLanes);
    highs.Store(highLanes);
    for (std::size_t k = 0; k < kLaneCount; ++k) {
        low = lowLanes[k] < low ? lowLanes[k] : low;
        high = highLanes[k] > high ? highLanes[k] : high;
    }
}

// For the unit square (0,0), (1,0), (1,1), (0,1) the terms of points 1 and 2 are 1 * 1 each and
// the closing term is 0 * -1, which gives 2, twice the area. Point 0 has no term because its x
// difference from itself is zero.
template <class V>
BREL_LANES_INLINE double TwiceAreaAboutFirst(const double* x, const double* y,
                                             std::size_t n) noexcept {
    using L = Lanes<V>;
    // Also keeps the unsigned n - 1 and n - 2 below from wrapping round.
    if (n < 2) {
        return 0.0;
    }
    const double x0 = x[0];
    const V firstX = Splat<V>(x0);
    L sums = L::Fill(0.0);
    std::size_t i = 1;
    // A block reads y from i - 1 to i + 16, so i starts at 1 and i + 16 may be at most n - 1.
    for (; i + kLaneCount <= n - 1; i += kLaneCount) {
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < L::kParts; ++p) {
            const std::size_t at = i + p * L::kWidth;
            sums.Part(p) += (LoadVector<V>(x + at) - firstX) *
                            (LoadVector<V>(y + at + 1) - LoadVector<V>(y + at - 1));
        }
    }
    double tail = 0.0;
    for (; i < n - 1; ++i) {
        tail += (x[i] - x0) * (y[i + 1] - y[i - 1]);
    }
    // The last point's successor is point 0, so its term can't come from the loops, which read y[i
    // + 1].
    tail += (x[n - 1] - x0) * (y[0] - y[n - 2]);
    return sums.Sum() + tail;
}

// The plain difference v - r: the hot path's way of taking a point relative to the reference.
struct Plain {
    // One template serves both the vectors and the scalar tail, so a side is rounded the same way
    // wherever it falls.
    template <class T>
    BREL_LANES_INLINE T operator()(const T& v, const T& r) const noexcept {
        return v - r;
    }
};

// (v - r) / unit, as Relative rounds it.
struct ScaledBy {
    // Must be a power of two, so that its inverse is exact and scaling adds no rounding of its own
    // in the normal range.
    double unit;

    template <class T>
    BREL_LANES_INLINE T operator()(const T& v, const T& r) const noexcept {
        const T inverse = Splat<T>(1.0 / unit);
        // For a large unit the points are scaled down before subtracting: with v = 1.5e308 and r =
        // -1.5e308, v - r would overflow, while the scaled difference stays finite. For a small
        // unit the subtraction comes first, so that scaling up acts on the small difference and
        // not on the full coordinates.
        return unit > 1.0 ? v * inverse - r * inverse : (v - r) * inverse;
    }
};

// Needs n >= 1, since n - 1 would wrap and the closing side reads the last point. For the unit
// square about (0,0) the cross products are 0, 1, 1, 0, so the area is 2 / 2 = 1. The x sum is 1 *
// 2 + 1 * 1 = 3, so the x moment is 3 / 6 = 0.5.
template <class V, class Rel>
BREL_LANES_INLINE AreaMoments MomentsAbout(const double* x, const double* y, std::size_t n,
                                           double rx, double ry, Rel rel) noexcept {
    using L = Lanes<V>;
    const std::size_t sides = n - 1;
    const V refX = Splat<V>(rx);
    const V refY = Splat<V>(ry);
    L twiceArea = L::Fill(0.0);
    L sumX = L::Fill(0.0);  // 6 times the moments
    L sumY = L::Fill(0.0);
    std::size_t i = 0;
    // Each block also reads the point after its last side, index i + 16 at most, which is still
    // within the array because sides is n - 1.
    for (; i + kLaneCount <= sides; i += kLaneCount) {
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < L::kParts; ++p) {
            const std::size_t at = i + p * L::kWidth;
            const V px = rel(LoadVector<V>(x + at), refX);
            const V py = rel(LoadVector<V>(y + at), refY);
            const V qx = rel(LoadVector<V>(x + at + 1), refX);
            const V qy = rel(LoadVector<V>(y + at + 1), refY);
            const V w = px * qy - py * qx;
            twiceArea.Part(p) += w;
            sumX.Part(p) += w * (px + qx);
            sumY.Part(p) += w * (py + qy);
        }
    }
    AreaMoments tail;  // twice the area and 6 times the moments, as the lanes
    const auto add = [&tail](double px, double py, double qx, double qy) {
        const double w = px * qy - py * qx;
        tail.area += w;
        tail.momentX += w * (px + qx);
        tail.momentY += w * (py + qy);
    };
    for (; i < sides; ++i) {
        add(rel(x[i], rx), rel(y[i], ry), rel(x[i + 1], rx), rel(y[i + 1], ry));
    }
    // The closing side.
    add(rel(x[n - 1], rx), rel(y[n - 1], ry), rel(x[0], rx), rel(y[0], ry));
    return {(twiceArea.Sum() + tail.area) / 2.0, (sumX.Sum() + tail.momentX) / 6.0,
            (sumY.Sum() + tail.momentY) / 6.0};
}

// One set of the three kernels for the lanes held as V, compiled for `target` (an instruction
// set, or nothing for the build's own). The arguments are an attribute and a type, which
// parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define BREL_KERNEL_SET(prefix, target, V)                                                         \
    target void prefix##Extend(const double* v, std::size_t n, double& low,                        \
                               double& high) noexcept {                                            \
        Extend<V>(v, n, low, high);                                                                \
    }                                                                                              \
    target double prefix##TwiceArea(const double* x, const double* y, std::size_t n) noexcept {    \
        return TwiceAreaAboutFirst<V>(x, y, n);                                                    \
    }                                                                                              \
    target AreaMoments prefix##Moments(const double* x, const double* y, std::size_t n, double rx, \
                                       double ry) noexcept {                                       \
        return MomentsAbout<V>(x, y, n, rx, ry, Plain{});                                          \
    }
// NOLINTEND(bugprone-macro-parentheses)

#define BREL_NO_TARGET
BREL_KERNEL_SET(Baseline, BREL_NO_TARGET, Pair)

constexpr KernelSet kBaseline{"baseline", BaselineExtend, BaselineTwiceArea, BaselineMoments};

#if BREL_WIDE_KERNELS
using Quad = double __attribute__((vector_size(32)));
using Octet = double __attribute__((vector_size(64)));
// The templates are forced inline into these wrappers, so their code takes on the wrapper's
// instruction set. A wrapper may therefore run only after the processor check in Runnable.
BREL_KERNEL_SET(Avx2, __attribute__((target("avx2"))), Quad)
BREL_KERNEL_SET(Avx512, __attribute__((target("avx512f"))), Octet)

constexpr KernelSet kAvx2{"avx2", Avx2Extend, Avx2TwiceArea, Avx2Moments};
constexpr KernelSet kAvx512{"avx512f", Avx512Extend, Avx512TwiceArea, Avx512Moments};
#endif

// The sets this machine runs, widest first.
struct Runnable {
    const KernelSet* sets[3] = {};
    std::size_t count = 0;

    Runnable() noexcept {
#if BREL_WIDE_KERNELS
        // Prepares the processor data for the queries below, which matters if this runs during
        // static initialisation.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) {
            sets[count++] = &kAvx512;
        }
        if (__builtin_cpu_supports("avx2")) {
            sets[count++] = &kAvx2;
        }
#endif
        // Added unconditionally and last, so sets[0] exists on every machine and count is at least
        // 1.
        sets[count++] = &kBaseline;
    }
};

// The local static makes the probe run once, even when several threads arrive together.
const Runnable& RunnableSets() noexcept {
    static const Runnable runnable;
    return runnable;
}

// Null until the first call chooses; any set is immutable, so relaxed order serves.
std::atomic<const KernelSet*> g_active{nullptr};

}  // namespace

const KernelSet& ActiveKernels() noexcept {
    const KernelSet* active = g_active.load(std::memory_order_relaxed);
    if (active == nullptr) {
        active = RunnableSets().sets[0];
        // The exchange succeeds only while the pointer is still null. On failure it writes the
        // pointer found there into expected, which is then the set returned.
        const KernelSet* expected = nullptr;
        // A set chosen meanwhile by UseKernelSet stays.
        if (!g_active.compare_exchange_strong(expected, active, std::memory_order_relaxed)) {
            active = expected;
        }
    }
    return *active;
}

AreaMoments MomentsAboutScaled(const double* x, const double* y, std::size_t n, double rx,
                               double ry, double unit) noexcept {
    return MomentsAbout<Pair>(x, y, n, rx, ry, ScaledBy{unit});
}

std::vector<std::string> KernelSetNames() {
    std::vector<std::string> names;
    const Runnable& runnable = RunnableSets();
    for (std::size_t k = 0; k < runnable.count; ++k) {
        names.emplace_back(runnable.sets[k]->name);
    }
    return names;
}

// An unknown name, or a set this machine can't run, returns false and leaves the current choice
// alone. A caller already holding a reference from ActiveKernels goes on with its old set.
bool UseKernelSet(const std::string& name) {
    const Runnable& runnable = RunnableSets();
    for (std::size_t k = 0; k < runnable.count; ++k) {
        if (name == runnable.sets[k]->name) {
            g_active.store(runnable.sets[k], std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

}  // namespace brel::standin
