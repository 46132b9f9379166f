#pragma once

#include <cstddef>
#include <cstring>

// The functions below pass 32- and 64-byte vectors only to one another, always inlined into a
// kernel compiled for the instruction set that holds them, never across an interface: GCC's
// note that such arguments change the ABI without AVX does not apply.
#if defined(__clang__)
#pragma clang diagnostic push
#if __has_warning("-Wpsabi")
#pragma clang diagnostic ignored "-Wpsabi"
#endif
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace brel::standin {

// Sixteen doubles that the kernels (box, area, moments) use as sixteen independent accumulators:
// lane k takes the elements k, k + 16, k + 32, ... of an array, and the lanes are combined in one
// fixed order at the end (Sum, or the bounds taken lane after lane). That breaks the single
// dependency chain of a running sum, and every lane is rounded exactly as a scalar would be, so the
// results do not depend on how the lanes are held (no reassociation, no contraction into fused
// multiply-adds: Kernels.cpp is built with -ffp-contract=off): the same on every run of a build,
// and the same bits whichever of the forms below a machine runs.
//
// V is how the lanes are held: sixteen scalars (a compiler without vector types), or 16 / w
// vectors of w doubles in the GCC and Clang vector extension (w = 2: SSE2 or NEON, 4: AVX2,
// 8: AVX-512), which those compilers keep in vector registers. They do not vectorise a
// floating-point reduction on their own without reassociating it; they do run these.
inline constexpr std::size_t kLaneCount = 16;

// Every function of Lanes is inlined, and its loops over the vectors unrolled, so that the
// vectors stay in registers (in the instruction set of the kernel that uses them).
#if defined(__GNUC__)
#define BREL_LANES_INLINE inline __attribute__((always_inline))
#define BREL_LANES_UNROLL _Pragma("GCC unroll 16")
#else
#define BREL_LANES_INLINE inline
#define BREL_LANES_UNROLL
#endif

// V broadcast: every element `value`.
template <class V>
BREL_LANES_INLINE V Splat(double value) noexcept {
    // V may be a plain double: one lane.
    constexpr std::size_t width = sizeof(V) / sizeof(double);  // NOLINT(bugprone-sizeof-expression)
    double values[width];
    BREL_LANES_UNROLL
    for (double& element : values) {
        element = value;
    }
    V vector;
    std::memcpy(&vector, &values[0], sizeof vector);
    return vector;
}

// The V of the doubles from `values` on (any alignment).
template <class V>
BREL_LANES_INLINE V LoadVector(const double* values) noexcept {
    V vector;
    std::memcpy(&vector, values, sizeof vector);
    return vector;
}

// Element by element `value < low ? value : low` (and `value > high ? value : high`): a NaN
// value never replaces the bound, as in a scalar running minimum written the same way.
template <class V>
BREL_LANES_INLINE V MinOf(const V& value, const V& low) noexcept {
    return value < low ? value : low;
}
template <class V>
BREL_LANES_INLINE V MaxOf(const V& value, const V& high) noexcept {
    return value > high ? value : high;
}

// The sixteen lanes as kParts vectors of kWidth. The kernels work one vector at a time (part p
// holds lanes p * kWidth to p * kWidth + kWidth - 1), so that only one vector's temporaries are
// live beside the accumulators: all of it fits the registers.
template <class V>
class Lanes {
public:
    static constexpr std::size_t kWidth = sizeof(V) / sizeof(double);
    static constexpr std::size_t kParts = kLaneCount / kWidth;
    static_assert(kParts * kWidth == kLaneCount, "the lanes split into whole vectors");

    static BREL_LANES_INLINE Lanes Fill(double value) noexcept {
        const V part = Splat<V>(value);
        Lanes lanes;
        BREL_LANES_UNROLL
        for (V& each : lanes.m_part) {
            each = part;
        }
        return lanes;
    }

    BREL_LANES_INLINE V& Part(std::size_t p) noexcept { return m_part[p]; }
    BREL_LANES_INLINE const V& Part(std::size_t p) const noexcept { return m_part[p]; }

    // The lanes in order, as doubles.
    BREL_LANES_INLINE void Store(double (&values)[kLaneCount]) const noexcept {
        std::memcpy(&values[0], &m_part[0], sizeof m_part);
    }
    // The lanes summed pairwise in one fixed order: lane 2k with 2k + 1, then those sums in
    // pairs, and so on.
    BREL_LANES_INLINE double Sum() const noexcept {
        double values[kLaneCount];
        Store(values);
        for (std::size_t count = kLaneCount; count > 1; count /= 2) {
            for (std::size_t k = 0; k < count / 2; ++k) {
                values[k] = values[2 * k] + values[2 * k + 1];
            }
        }
        return values[0];
    }

private:
    V m_part[kParts];
};

}  // namespace brel::standin

#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
