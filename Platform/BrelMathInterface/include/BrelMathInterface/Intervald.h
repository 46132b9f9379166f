#pragma once

namespace brel {

// A closed interval [min, max] of doubles, such as a curve's parameter range.
class Intervald {
public:
    constexpr Intervald() noexcept = default;
    constexpr Intervald(double min, double max) noexcept : m_min(min), m_max(max) {}

    constexpr double GetMin() const noexcept { return m_min; }
    constexpr double GetMax() const noexcept { return m_max; }
    constexpr double Length() const noexcept { return m_max - m_min; }
    // The midpoint, computed as min + (max - min) / 2: inside the interval whenever max - min is
    // finite (so for every curve's parameter range); inf or NaN where that difference overflows
    // or a bound is NaN.
    constexpr double Middle() const noexcept { return m_min + (m_max - m_min) / 2.0; }

    constexpr bool operator==(const Intervald& other) const noexcept {
        return m_min == other.m_min && m_max == other.m_max;
    }

private:
    double m_min = 0.0;
    double m_max = 0.0;
};

}  // namespace brel
