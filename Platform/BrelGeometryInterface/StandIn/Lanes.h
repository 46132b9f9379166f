#pragma once

#include <cstddef>
#include <cstring>

namespace brel::standin {

// Sixteen doubles that the kernels (box, area, moments) use as sixteen independent accumulators:
// lane k takes the elements k, k + 16, k + 32, ... of an array, and the lanes are combined in one
// fixed order at the end (Sum, ReduceMin, ReduceMax). That breaks the single dependency chain of
// a running sum, and every lane is rounded exactly as a scalar would be, so the results do not
// depend on how the lanes are held (no reassociation, no contraction into fused multiply-adds:
// Kernels.cpp is built with -ffp-contract=off): the same on every run of a build, and the same
// bits whichever of the forms below a machine runs.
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

template <class V>
class Lanes {
public:
    static constexpr std::size_t kWidth = sizeof(V) / sizeof(double);
    static constexpr std::size_t kParts = kLaneCount / kWidth;
    static_assert(kParts * kWidth == kLaneCount, "the lanes split into whole vectors");

    static BREL_LANES_INLINE Lanes Fill(double value) noexcept {
        double values[kWidth];
        BREL_LANES_UNROLL
        for (double& lane : values) {
            lane = value;
        }
        V part;
        std::memcpy(&part, values, sizeof part);
        Lanes lanes;
        BREL_LANES_UNROLL
        for (V& each : lanes.m_part) {
            each = part;
        }
        return lanes;
    }
    // The sixteen doubles from `values` on (any alignment), one vector at a time: a copy of all
    // at once would go through memory.
    static BREL_LANES_INLINE Lanes Load(const double* values) noexcept {
        Lanes lanes;
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < kParts; ++p) {
            std::memcpy(&lanes.m_part[p], values + p * kWidth, sizeof(V));
        }
        return lanes;
    }

    friend BREL_LANES_INLINE Lanes operator+(const Lanes& a, const Lanes& b) noexcept {
        Lanes lanes;
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < kParts; ++p) {
            lanes.m_part[p] = a.m_part[p] + b.m_part[p];
        }
        return lanes;
    }
    friend BREL_LANES_INLINE Lanes operator-(const Lanes& a, const Lanes& b) noexcept {
        Lanes lanes;
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < kParts; ++p) {
            lanes.m_part[p] = a.m_part[p] - b.m_part[p];
        }
        return lanes;
    }
    friend BREL_LANES_INLINE Lanes operator*(const Lanes& a, const Lanes& b) noexcept {
        Lanes lanes;
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < kParts; ++p) {
            lanes.m_part[p] = a.m_part[p] * b.m_part[p];
        }
        return lanes;
    }
    BREL_LANES_INLINE Lanes& operator+=(const Lanes& other) noexcept {
        return *this = *this + other;
    }

    // Lane by lane `value < low ? value : low` (and `value > high ? value : high`): a NaN value
    // never replaces the bound, as in a scalar running minimum written the same way.
    static BREL_LANES_INLINE Lanes Min(const Lanes& value, const Lanes& low) noexcept {
        Lanes lanes;
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < kParts; ++p) {
            lanes.m_part[p] = value.m_part[p] < low.m_part[p] ? value.m_part[p] : low.m_part[p];
        }
        return lanes;
    }
    static BREL_LANES_INLINE Lanes Max(const Lanes& value, const Lanes& high) noexcept {
        Lanes lanes;
        BREL_LANES_UNROLL
        for (std::size_t p = 0; p < kParts; ++p) {
            lanes.m_part[p] = value.m_part[p] > high.m_part[p] ? value.m_part[p] : high.m_part[p];
        }
        return lanes;
    }

    // The lanes in order, as doubles.
    BREL_LANES_INLINE void Store(double (&values)[kLaneCount]) const noexcept {
        std::memcpy(values, m_part, sizeof m_part);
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
