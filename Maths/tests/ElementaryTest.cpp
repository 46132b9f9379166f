// The project's elementary functions against Boost.Multiprecision's in quadruple precision (113-bit
// significands, so their answers, rounded to double, are within half an ulp and a hair of the true
// value, on every target alike: the C library's long double functions are no reference on
// MinGW, whose x87 sin reduces by a 66-bit pi): every answer within the header's bound, over
// tables of hostile arguments and a fixed-seed sweep of each range; and the special values of
// C's Annex F, where the C library is the reference.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include "TamoMaths/Elementary.h"

namespace tamo::maths {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Quad = boost::multiprecision::cpp_bin_float_quad;

// Distance in units in the last place between two finite doubles (their order as integers).
std::int64_t UlpsBetween(double a, double b) {
    std::int64_t ia = 0;
    std::int64_t ib = 0;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    ia = ia < 0 ? std::numeric_limits<std::int64_t>::min() - ia : ia;
    ib = ib < 0 ? std::numeric_limits<std::int64_t>::min() - ib : ib;
    return ia > ib ? ia - ib : ib - ia;
}

struct Function {
    std::string name;
    double (*ours)(double);
    Quad (*reference)(const Quad&);
    std::int64_t bound;  // the header's error bound, in ulps
    double from;         // the sweep's range
    double to;
};

const std::vector<Function>& Functions() {
    static const std::vector<Function> functions = {
        {"Sin", Elementary::Sin,
         [](const Quad& x) -> Quad { return boost::multiprecision::sin(x); }, 1, -1.6e6, 1.6e6},
        {"Cos", Elementary::Cos,
         [](const Quad& x) -> Quad { return boost::multiprecision::cos(x); }, 1, -1.6e6, 1.6e6},
        {"Tan", Elementary::Tan,
         [](const Quad& x) -> Quad { return boost::multiprecision::tan(x); }, 2, -1.6e6, 1.6e6},
        {"Atan", Elementary::Atan,
         [](const Quad& x) -> Quad { return boost::multiprecision::atan(x); }, 1, -1e3, 1e3},
        {"Acos", Elementary::Acos,
         [](const Quad& x) -> Quad { return boost::multiprecision::acos(x); }, 1, -1.0, 1.0},
    };
    return functions;
}

// Arguments where algorithms go wrong: the ends of each kernel's range and of each reduction
// step, multiples of pi/2 (where sin or cos cancels), the largest and smallest doubles.
const std::vector<double>& HostileArguments() {
    static const std::vector<double> arguments = {0.0,
                                                  -0.0,
                                                  1e-310,
                                                  -1e-310,
                                                  0x1p-1074,
                                                  0x1p-27,
                                                  0x1p-26,
                                                  1e-8,
                                                  0.4375,
                                                  0.5,
                                                  0.6875,
                                                  0.7853981633974483,
                                                  0.7853981633974484,
                                                  1.0,
                                                  -1.0,
                                                  1.1875,
                                                  1.5707963267948966,
                                                  2.356194490192345,
                                                  2.4375,
                                                  3.141592653589793,
                                                  4.71238898038469,
                                                  6.283185307179586,
                                                  10.0,
                                                  100.0,
                                                  355.0,
                                                  103993.0,
                                                  1e5,
                                                  1.6e6,
                                                  0x1p66,
                                                  0x1p67,
                                                  1e300,
                                                  -1e300,
                                                  std::numeric_limits<double>::max(),
                                                  0.9999999999999999,
                                                  -0.9999999999999999};
    return arguments;
}

void ExpectWithinBound(const Function& f, double x) {
    const double ours = f.ours(x);
    const double reference = static_cast<double>(f.reference(Quad(x)));
    if (std::isnan(reference)) {
        EXPECT_TRUE(std::isnan(ours)) << f.name << "(" << x << ")";
        return;
    }
    EXPECT_LE(UlpsBetween(ours, reference), f.bound)
        << f.name << "(" << std::hexfloat << x << ") = " << ours << ", not " << reference;
}

TEST(ElementaryTest, HostileArgumentsWithinTheBound) {
    for (const Function& f : Functions()) {
        for (const double x : HostileArguments()) {
            // Beyond 2^20 pi/2 only the answer's determinism is promised, not its accuracy.
            if (f.name.rfind("Atan", 0) == 0 || f.name == "Acos" || std::fabs(x) < 1.6e6) {
                ExpectWithinBound(f, x);
                ExpectWithinBound(f, -x);
            }
        }
    }
}

TEST(ElementaryTest, SweepWithinTheBound) {
    std::mt19937_64 random(20261226);
    for (const Function& f : Functions()) {
        std::uniform_real_distribution<double> wide(f.from, f.to);
        std::uniform_real_distribution<double> narrow(-1.0, 1.0);
        for (int i = 0; i < 20000; ++i) {
            ExpectWithinBound(f, wide(random));
            ExpectWithinBound(f, narrow(random));
        }
    }
}

TEST(ElementaryTest, TwoArgumentFunctionsWithinTheBound) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 40000; ++i) {
        const double x = std::ldexp(unit(random), exponent(random));
        const double y = std::ldexp(unit(random), exponent(random));
        const Quad qx(x);
        const Quad qy(y);
        const auto atan2 = static_cast<double>(boost::multiprecision::atan2(qy, qx));
        const auto hypot = static_cast<double>(boost::multiprecision::sqrt(qx * qx + qy * qy));
        EXPECT_LE(UlpsBetween(Elementary::Atan2(y, x), atan2), 1)
            << std::hexfloat << "Atan2(" << y << ", " << x << ")";
        EXPECT_LE(UlpsBetween(Elementary::Hypot(x, y), hypot), 1)
            << std::hexfloat << "Hypot(" << x << ", " << y << ")";
    }
    // Without overflow or underflow in between, at both ends of the range.
    EXPECT_EQ(Elementary::Hypot(3e300, 4e300), 5e300);
    EXPECT_EQ(Elementary::Hypot(3e-300, 4e-300), 5e-300);
    EXPECT_EQ(Elementary::Hypot(0x1p-1074, 0.0), 0x1p-1074);
    EXPECT_EQ(Elementary::Hypot(std::numeric_limits<double>::max(), 1.0),
              std::numeric_limits<double>::max());
}

// Annex F's special values: the C library's answers, sign of zero included, for the zeros,
// infinities and NaN, alone or with an ordinary number beside them.
TEST(ElementaryTest, SpecialValuesAsTheCLibrary) {
    const std::vector<double> special = {0.0, -0.0, kInf, -kInf, kNaN};
    const std::vector<double> ordinary = {1.0, -1.0, 2.0, -3.5, 1e-320};
    const auto same = [](double ours, double library) {
        return std::isnan(library) ? std::isnan(ours)
                                   : ours == library && std::signbit(ours) == std::signbit(library);
    };
    for (const double x : special) {
        EXPECT_TRUE(same(Elementary::Sin(x), std::sin(x))) << "Sin " << x;
        EXPECT_TRUE(same(Elementary::Cos(x), std::cos(x))) << "Cos " << x;
        EXPECT_TRUE(same(Elementary::Tan(x), std::tan(x))) << "Tan " << x;
        EXPECT_TRUE(same(Elementary::Atan(x), std::atan(x))) << "Atan " << x;
        EXPECT_TRUE(same(Elementary::Acos(x), std::acos(x))) << "Acos " << x;
        std::vector<double> others = special;
        others.insert(others.end(), ordinary.begin(), ordinary.end());
        for (const double y : others) {
            EXPECT_TRUE(same(Elementary::Atan2(y, x), std::atan2(y, x)))
                << "Atan2 " << y << ", " << x;
            EXPECT_TRUE(same(Elementary::Atan2(x, y), std::atan2(x, y)))
                << "Atan2 " << x << ", " << y;
            EXPECT_TRUE(same(Elementary::Hypot(x, y), std::hypot(x, y)))
                << "Hypot " << x << ", " << y;
        }
    }
    for (const double x : {1.0, -1.0, 2.0, -2.0}) {
        EXPECT_TRUE(same(Elementary::Acos(x), std::acos(x))) << "Acos " << x;
    }
    // The domain errors are the positive quiet NaN, whatever the C library's sign.
    EXPECT_FALSE(std::signbit(Elementary::Acos(2.0)));
    EXPECT_FALSE(std::signbit(Elementary::Sin(-kInf)));
}

}  // namespace
}  // namespace tamo::maths
