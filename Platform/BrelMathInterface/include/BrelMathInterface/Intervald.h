#pragma once

namespace brel {

/// A closed interval [min, max] of doubles, such as a curve's parameter range.
class Intervald {
public:
    /// The interval [0, 0].
    constexpr Intervald() noexcept = default;
    /// The interval [min, max], bounds kept as given (nothing swaps or checks them).
    constexpr Intervald(double min, double max) noexcept : m_min(min), m_max(max) {}

    /// The lower bound.
    constexpr double GetMin() const noexcept { return m_min; }
    /// The upper bound.
    constexpr double GetMax() const noexcept { return m_max; }
    /// max - min as a double: negative where max < min, +-inf where it overflows, NaN where a
    /// bound is NaN.
    constexpr double Length() const noexcept { return m_max - m_min; }
    /// The midpoint, computed as min + (max - min) / 2: inside the interval whenever max - min is
    /// finite (so for every curve's parameter range); inf or NaN where that difference overflows
    /// or a bound is NaN.
    constexpr double Middle() const noexcept { return m_min + (m_max - m_min) / 2.0; }

    /// Exact comparison of both bounds.
    constexpr bool operator==(const Intervald& other) const noexcept {
        return m_min == other.m_min && m_max == other.m_max;
    }

private:
    double m_min = 0.0;
    double m_max = 0.0;
};

}  // namespace brel
