#pragma once

#include <cstddef>
#include <cstring>

namespace brel::standin {

// Four doubles that the kernels (box, area, moments) use as four independent accumulators: lane
// k takes the elements k, k + 4, k + 8, ... of an array, and the lanes are combined in one fixed
// order at the end (Sum, ReduceMin, ReduceMax). That breaks the single dependency chain of a
// running sum, and every lane is rounded exactly as a scalar would be, so the results do not
// depend on the compiler's vector width or flags (no reassociation, no -ffast-math): the same on
// every run of a build, and the same for the vector and the scalar form below.
//
// Where the compiler offers vector types (GCC and Clang: two SSE2 registers on x86-64, NEON on
// ARM) the four lanes are two vectors of two, since those compilers do not vectorise a
// floating-point reduction on their own without reassociating it; elsewhere four scalars.
class Lanes {
public:
    static Lanes Fill(double value) noexcept {
        Lanes lanes;
#if defined(__GNUC__)
        lanes.m_low = Pair{value, value};
        lanes.m_high = Pair{value, value};
#else
        for (double& lane : lanes.m_lane) {
            lane = value;
        }
#endif
        return lanes;
    }
    // The four doubles from `values` on (any alignment).
    static Lanes Load(const double* values) noexcept {
        Lanes lanes;
#if defined(__GNUC__)
        std::memcpy(&lanes.m_low, values, sizeof lanes.m_low);
        std::memcpy(&lanes.m_high, values + 2, sizeof lanes.m_high);
#else
        std::memcpy(lanes.m_lane, values, sizeof lanes.m_lane);
#endif
        return lanes;
    }

    friend Lanes operator+(const Lanes& a, const Lanes& b) noexcept {
        return Apply(a, b, [](auto x, auto y) { return x + y; });
    }
    friend Lanes operator-(const Lanes& a, const Lanes& b) noexcept {
        return Apply(a, b, [](auto x, auto y) { return x - y; });
    }
    friend Lanes operator*(const Lanes& a, const Lanes& b) noexcept {
        return Apply(a, b, [](auto x, auto y) { return x * y; });
    }
    Lanes& operator+=(const Lanes& other) noexcept {
        return *this = *this + other;
    }

    // Lane by lane `value < low ? value : low` (and `value > high ? value : high`): a NaN value
    // never replaces the bound, as in a scalar running minimum written the same way.
    static Lanes Min(const Lanes& value, const Lanes& low) noexcept {
        return Apply(value, low, [](auto v, auto l) { return v < l ? v : l; });
    }
    static Lanes Max(const Lanes& value, const Lanes& high) noexcept {
        return Apply(value, high, [](auto v, auto h) { return v > h ? v : h; });
    }

    double operator[](std::size_t k) const noexcept {
#if defined(__GNUC__)
        return k < 2 ? m_low[k] : m_high[k - 2];
#else
        return m_lane[k];
#endif
    }
    // (lane 0 + lane 1) + (lane 2 + lane 3).
    double Sum() const noexcept {
        return ((*this)[0] + (*this)[1]) + ((*this)[2] + (*this)[3]);
    }

private:
#if defined(__GNUC__)
    using Pair = double __attribute__((vector_size(16)));

    template <class Op>
    static Lanes Apply(const Lanes& a, const Lanes& b, Op op) noexcept {
        Lanes lanes;
        lanes.m_low = op(a.m_low, b.m_low);
        lanes.m_high = op(a.m_high, b.m_high);
        return lanes;
    }

    Pair m_low{};
    Pair m_high{};
#else
    template <class Op>
    static Lanes Apply(const Lanes& a, const Lanes& b, Op op) noexcept {
        Lanes lanes;
        for (std::size_t k = 0; k < 4; ++k) {
            lanes.m_lane[k] = op(a.m_lane[k], b.m_lane[k]);
        }
        return lanes;
    }

    double m_lane[4] = {};
#endif
};

}  // namespace brel::standin
