#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace tamo::maths {

/// The elementary functions the platform's stand-in, the library's users and the tool compute
/// with (radians), the same bits on every target: C libraries round sin, cos, atan2, hypot and the
/// like each their own way (glibc, MinGW's runtime and emscripten's musl differ in the last bit for
/// some arguments), so a report would differ between a Linux, a Windows and a WebAssembly build.
/// These are computed here from IEEE 754 double operations alone (+, -, *, /, sqrt, each correctly
/// rounded everywhere), evaluated as written: the project builds with -ffp-contract=off, so no
/// target fuses them.
///
/// The algorithms are those of Sun's fdlibm (as in FreeBSD's and musl's libm): polynomial
/// kernels on [-pi/4, pi/4] and argument reduction by pi/2 in three parts.
/// - Error: below 1 ulp for Sin, Cos, Atan, Acos (fdlibm's bound) and for Atan2 (which also
///   corrects for the rounding of y / x), below 2 ulp for Tan (the quotient of the two kernels),
///   below 1 ulp for Hypot (a square root with one correction step).
/// - Sin, Cos, Tan take |x| up to 2^20 * pi/2 (about 1.6e6) at that error. Beyond it the
///   argument is first reduced by 2 pi rounded to a double (std::fmod, which is exact), so the
///   answer is that of an angle off by up to |x| * 4e-17: still the same bits on every target.
/// - Special values follow C's Annex F: NaN in, NaN out; Sin, Cos, Tan of an infinity and Acos
///   beyond [-1, 1] are the positive quiet NaN; Hypot of an infinity is +infinity even with a NaN;
///   the signs of zero of Sin, Tan, Atan and Atan2 are kept.
class Elementary {
public:
    static double Sin(double x) noexcept {
        const std::uint32_t ix = HighWord(x) & 0x7fffffffu;
        if (ix <= 0x3fe921fbu) {
            return ix < 0x3e500000u ? x : KernelSin(x, 0.0, false);
        }
        if (ix >= 0x7ff00000u) {
            return std::isnan(x) ? x : std::numeric_limits<double>::quiet_NaN();
        }
        double y0 = 0.0;
        double y1 = 0.0;
        switch (ReduceByHalfPi(x, y0, y1) & 3) {
            case 0:
                return KernelSin(y0, y1, true);
            case 1:
                return KernelCos(y0, y1);
            case 2:
                return -KernelSin(y0, y1, true);
            default:
                return -KernelCos(y0, y1);
        }
    }

    static double Cos(double x) noexcept {
        const std::uint32_t ix = HighWord(x) & 0x7fffffffu;
        if (ix <= 0x3fe921fbu) {
            return ix < 0x3e46a09eu ? 1.0 : KernelCos(x, 0.0);
        }
        if (ix >= 0x7ff00000u) {
            return std::isnan(x) ? x : std::numeric_limits<double>::quiet_NaN();
        }
        double y0 = 0.0;
        double y1 = 0.0;
        switch (ReduceByHalfPi(x, y0, y1) & 3) {
            case 0:
                return KernelCos(y0, y1);
            case 1:
                return -KernelSin(y0, y1, true);
            case 2:
                return -KernelCos(y0, y1);
            default:
                return KernelSin(y0, y1, true);
        }
    }

    static double Tan(double x) noexcept {
        const std::uint32_t ix = HighWord(x) & 0x7fffffffu;
        if (ix <= 0x3fe921fbu) {
            return ix < 0x3e400000u ? x : KernelSin(x, 0.0, false) / KernelCos(x, 0.0);
        }
        if (ix >= 0x7ff00000u) {
            return std::isnan(x) ? x : std::numeric_limits<double>::quiet_NaN();
        }
        double y0 = 0.0;
        double y1 = 0.0;
        const int quadrant = ReduceByHalfPi(x, y0, y1);
        const double sine = KernelSin(y0, y1, true);
        const double cosine = KernelCos(y0, y1);
        // Odd quadrants: tan(x) = -cot(y).
        return (quadrant & 1) == 0 ? sine / cosine : -cosine / sine;
    }

    static double Atan(double x) noexcept;
    static double Atan2(double y, double x) noexcept;
    static double Acos(double x) noexcept;
    static double Hypot(double x, double y) noexcept;

private:
    static std::uint64_t Bits(double x) noexcept {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }
    static double FromBits(std::uint64_t bits) noexcept {
        double x = 0.0;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
    static std::uint32_t HighWord(double x) noexcept {
        return static_cast<std::uint32_t>(Bits(x) >> 32);
    }
    static std::uint32_t LowWord(double x) noexcept { return static_cast<std::uint32_t>(Bits(x)); }

    // sin(x + y) for |x + y| <= pi/4, y the tail of x (used where `hasTail`).
    static double KernelSin(double x, double y, bool hasTail) noexcept {
        constexpr double S1 = -1.66666666666666324348e-01;
        constexpr double S2 = 8.33333333332248946124e-03;
        constexpr double S3 = -1.98412698298579493134e-04;
        constexpr double S4 = 2.75573137070700676789e-06;
        constexpr double S5 = -2.50507602534068634195e-08;
        constexpr double S6 = 1.58969099521155010221e-10;
        const double z = x * x;
        const double v = z * x;
        const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
        if (!hasTail) {
            return x + v * (S1 + z * r);
        }
        return x - ((z * (0.5 * y - v * r) - y) - v * S1);
    }

    // cos(x + y) for |x + y| <= pi/4, y the tail of x.
    static double KernelCos(double x, double y) noexcept {
        constexpr double C1 = 4.16666666666666019037e-02;
        constexpr double C2 = -1.38888888888741095749e-03;
        constexpr double C3 = 2.48015872894767294178e-05;
        constexpr double C4 = -2.75573143513906633035e-07;
        constexpr double C5 = 2.08757232129817482790e-09;
        constexpr double C6 = -1.13596475577881948265e-11;
        const double z = x * x;
        const double w = z * z;
        const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
        const double hz = 0.5 * z;
        const double one = 1.0 - hz;
        return one + (((1.0 - one) - hz) + (z * r - x * y));
    }

    // x = n * pi/2 + (y0 + y1), |y0 + y1| <= pi/4 (about), for finite |x| > pi/4; returns n
    // (its low bits are the quadrant).
    static int ReduceByHalfPi(double x, double& y0, double& y1) noexcept {
        constexpr double kInvHalfPi = 6.36619772367581382433e-01;
        // pi/2 in three parts of 33 bits, each with the rest of pi/2 after it (the t's).
        constexpr double kHalfPi1 = 1.57079632673412561417e+00;
        constexpr double kHalfPi1Tail = 6.07710050650619224932e-11;
        constexpr double kHalfPi2 = 6.07710050630396597660e-11;
        constexpr double kHalfPi2Tail = 2.02226624879595063154e-21;
        constexpr double kHalfPi3 = 2.02226624871116645580e-21;
        constexpr double kHalfPi3Tail = 8.47842766036889956997e-32;
        constexpr double kTwoPi = 6.28318530717958647692;
        // 1.5 * 2^52: adding and taking it away rounds to the nearest integer.
        constexpr double kToInteger = 6755399441055744.0;
        if ((HighWord(x) & 0x7fffffffu) > 0x413921fbu) {
            x = std::fmod(x, kTwoPi);
        }
        const double fn = (x * kInvHalfPi + kToInteger) - kToInteger;
        const int n = static_cast<int>(fn);
        double r = x - fn * kHalfPi1;
        double w = fn * kHalfPi1Tail;
        y0 = r - w;
        const int j = static_cast<int>((HighWord(x) >> 20) & 0x7ffu);
        if (j - static_cast<int>((HighWord(y0) >> 20) & 0x7ffu) > 16) {
            double t = r;
            w = fn * kHalfPi2;
            r = t - w;
            w = fn * kHalfPi2Tail - ((t - r) - w);
            y0 = r - w;
            if (j - static_cast<int>((HighWord(y0) >> 20) & 0x7ffu) > 49) {
                t = r;
                w = fn * kHalfPi3;
                r = t - w;
                w = fn * kHalfPi3Tail - ((t - r) - w);
                y0 = r - w;
            }
        }
        y1 = (r - y0) - w;
        return n;
    }

    // Polynomial of acos and asin on [0, 0.5]: (asin(sqrt(z)) - sqrt(z)) / sqrt(z)^3 as p/q.
    static double AcosRatio(double z) noexcept {
        constexpr double pS0 = 1.66666666666666657415e-01;
        constexpr double pS1 = -3.25565818622400915405e-01;
        constexpr double pS2 = 2.01212532134862925881e-01;
        constexpr double pS3 = -4.00555345006794114027e-02;
        constexpr double pS4 = 7.91534994289814532176e-04;
        constexpr double pS5 = 3.47933107596021167570e-05;
        constexpr double qS1 = -2.40339491173441421878e+00;
        constexpr double qS2 = 2.02094576023350569471e+00;
        constexpr double qS3 = -6.88283971605453293030e-01;
        constexpr double qS4 = 7.70381505559019352791e-02;
        const double p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
        const double q = 1.0 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
        return p / q;
    }

    // atan(a / b) for positive finite a, b, with the quotient's rounding error taken into
    // account (atan(q + e) = atan(q) + e / (1 + q^2) to first order), where its exact residue
    // can be had without overflow or underflow.
    static double AtanOfQuotient(double a, double b) noexcept {
        const double q = a / b;
        constexpr double kTop = 0x1p+450;
        constexpr double kBottom = 0x1p-450;
        if (!(a < kTop && b < kTop && a > kBottom && b > kBottom && q < kTop && q > kBottom)) {
            return Atan(q);
        }
        double p = 0.0;
        double pl = 0.0;
        TwoProduct(q, b, p, pl);
        const double e = ((a - p) - pl) / b;
        return Atan(q) + e / (1.0 + q * q);
    }

    // a * b as hi + lo exactly (Dekker), for |a|, |b| below 2^995 (and hi, lo not subnormal).
    static void TwoProduct(double a, double b, double& hi, double& lo) noexcept {
        constexpr double kSplit = 134217729.0;  // 2^27 + 1
        hi = a * b;
        const double ca = kSplit * a;
        const double ah = ca - (ca - a);
        const double al = a - ah;
        const double cb = kSplit * b;
        const double bh = cb - (cb - b);
        const double bl = b - bh;
        lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
    }
};

inline double Elementary::Atan(double x) noexcept {
    constexpr std::array<double, 4> kHi = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                           9.82793723247329054082e-01, 1.57079632679489655800e+00};
    constexpr std::array<double, 4> kLo = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                           1.39033110312309984516e-17, 6.12323399573676603587e-17};
    constexpr std::array<double, 11> aT = {
        3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
        -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
        6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
        -3.65315727442169155270e-02, 1.62858201153657823623e-02};
    const std::uint32_t hx = HighWord(x);
    const std::uint32_t ix = hx & 0x7fffffffu;
    const bool negative = (hx >> 31) != 0;
    if (ix >= 0x44100000u) {  // |x| >= 2^66, or NaN
        if (std::isnan(x)) {
            return x + x;
        }
        return negative ? -(kHi[3] + kLo[3]) : kHi[3] + kLo[3];
    }
    int id = -1;
    if (ix < 0x3fdc0000u) {  // |x| < 0.4375
        if (ix < 0x3e400000u) {
            return x;
        }
    } else {
        x = std::fabs(x);
        if (ix < 0x3ff30000u) {      // |x| < 1.1875
            if (ix < 0x3fe60000u) {  // 7/16 <= |x| < 11/16
                id = 0;
                x = (2.0 * x - 1.0) / (2.0 + x);
            } else {
                id = 1;
                x = (x - 1.0) / (x + 1.0);
            }
        } else if (ix < 0x40038000u) {  // |x| < 2.4375
            id = 2;
            x = (x - 1.5) / (1.0 + 1.5 * x);
        } else {
            id = 3;
            x = -1.0 / x;
        }
    }
    const double z = x * x;
    const double w = z * z;
    const double s1 =
        z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) {
        return x - x * (s1 + s2);
    }
    const double result = kHi[static_cast<std::size_t>(id)] -
                          ((x * (s1 + s2) - kLo[static_cast<std::size_t>(id)]) - x);
    return negative ? -result : result;
}

inline double Elementary::Atan2(double y, double x) noexcept {
    constexpr double kPi = 3.1415926535897931160e+00;
    constexpr double kPiLo = 1.2246467991473531772e-16;
    constexpr double kHalfPi = 1.5707963267948965580e+00;
    constexpr double kQuarterPi = 7.8539816339744827900e-01;
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    if (x == 1.0) {
        return Atan(y);
    }
    const bool yNegative = std::signbit(y);
    const bool xNegative = std::signbit(x);
    if (y == 0.0) {
        return !xNegative ? y : (yNegative ? -kPi : kPi);
    }
    if (x == 0.0) {
        return yNegative ? -kHalfPi : kHalfPi;
    }
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            const double angle = xNegative ? 3.0 * kQuarterPi : kQuarterPi;
            return yNegative ? -angle : angle;
        }
        if (!xNegative) {
            return yNegative ? -0.0 : 0.0;
        }
        return yNegative ? -kPi : kPi;
    }
    if (std::isinf(y)) {
        return yNegative ? -kHalfPi : kHalfPi;
    }
    const int k = static_cast<int>((HighWord(y) >> 20) & 0x7ffu) -
                  static_cast<int>((HighWord(x) >> 20) & 0x7ffu);
    double z = 0.0;
    if (k > 60) {  // |y / x| > 2^60
        z = kHalfPi + 0.5 * kPiLo;
        if (xNegative) {
            return yNegative ? -z : z;
        }
    } else if (xNegative && k < -60) {  // |y| / x < -2^-60: z stays 0
        z = 0.0;
    } else {
        z = AtanOfQuotient(std::fabs(y), std::fabs(x));
    }
    if (!xNegative) {
        return yNegative ? -z : z;
    }
    return yNegative ? (z - kPiLo) - kPi : kPi - (z - kPiLo);
}

inline double Elementary::Acos(double x) noexcept {
    constexpr double kPi = 3.14159265358979311600e+00;
    constexpr double kHalfPiHi = 1.57079632679489655800e+00;
    constexpr double kHalfPiLo = 6.12323399573676603587e-17;
    const std::uint32_t hx = HighWord(x);
    const std::uint32_t ix = hx & 0x7fffffffu;
    if (ix >= 0x3ff00000u) {  // |x| >= 1, or NaN
        if (ix == 0x3ff00000u && LowWord(x) == 0) {
            return (hx >> 31) != 0 ? kPi + 2.0 * kHalfPiLo : 0.0;
        }
        return std::isnan(x) ? x : std::numeric_limits<double>::quiet_NaN();
    }
    if (ix < 0x3fe00000u) {  // |x| < 0.5
        if (ix <= 0x3c600000u) {
            return kHalfPiHi + kHalfPiLo;
        }
        const double r = AcosRatio(x * x);
        return kHalfPiHi - (x - (kHalfPiLo - x * r));
    }
    if ((hx >> 31) != 0) {  // x < -0.5
        const double z = (1.0 + x) * 0.5;
        const double s = std::sqrt(z);
        const double w = AcosRatio(z) * s - kHalfPiLo;
        return kPi - 2.0 * (s + w);
    }
    const double z = (1.0 - x) * 0.5;  // x > 0.5
    const double s = std::sqrt(z);
    const double df = FromBits(Bits(s) & 0xffffffff00000000ull);
    const double c = (z - df * df) / (s + df);
    const double w = AcosRatio(z) * s + c;
    return 2.0 * (df + w);
}

inline double Elementary::Hypot(double x, double y) noexcept {
    x = std::fabs(x);
    y = std::fabs(y);
    if (std::isinf(x) || std::isinf(y)) {
        return std::numeric_limits<double>::infinity();
    }
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    if (x < y) {
        std::swap(x, y);
    }
    if (y == 0.0) {
        return x;
    }
    // Scaled by a power of two (exact) so that the squares neither overflow nor lose bits to
    // underflow (a y whose square underflows is below 2^-500 of x, and adds nothing), then one
    // correction step with the squares' exact residue.
    constexpr double kBig = 0x1p+600;
    constexpr double kSmall = 0x1p-600;
    double scale = 1.0;
    if (x > 0x1p+500) {
        x *= kSmall;
        y *= kSmall;
        scale = kBig;
    } else if (x < 0x1p-500) {
        x *= kBig;
        y *= kBig;
        scale = kSmall;
    }
    const double h = std::sqrt(x * x + y * y);
    double hh = 0.0;
    double hl = 0.0;
    double xh = 0.0;
    double xl = 0.0;
    double yh = 0.0;
    double yl = 0.0;
    TwoProduct(h, h, hh, hl);
    TwoProduct(x, x, xh, xl);
    TwoProduct(y, y, yh, yl);
    const double residue = ((xh - hh) + yh) + ((xl - hl) + yl);
    return (h + residue / (2.0 * h)) * scale;
}

}  // namespace tamo::maths
