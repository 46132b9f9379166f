// DoubleFromChars and its fallback ReadDecimalDouble, which the WebAssembly build uses in place
// of std::from_chars: on a native build, where the C++ library has from_chars for doubles, the
// fallback must read exactly what from_chars reads, refuse what it refuses, and stop where it
// stops, on every input and every prefix of it.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/DoubleFromChars.h"

namespace tamo::tool {
namespace {

// One reading: how far it got, its error, and the value's bits (a sentinel where it was left).
struct Reading {
    std::ptrdiff_t used = 0;
    std::errc error = std::errc();
    std::uint64_t bits = 0;
    bool isNan = false;
};

constexpr double kUntouched = 12345.678;

std::uint64_t BitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <typename Read>
Reading ReadWith(const char* first, const char* last, Read read) {
    double value = kUntouched;
    const std::from_chars_result result = read(first, last, value);
    Reading reading;
    reading.used = result.ptr - first;
    reading.error = result.ec;
    reading.isNan = std::isnan(value);
    // Any NaN is a NaN (its payload is the library's choice); its sign is kept.
    reading.bits = reading.isNan ? (BitsOf(value) >> 63) : BitsOf(value);
    return reading;
}

Reading Library(const char* first, const char* last) {
    return ReadWith(first, last, [](const char* f, const char* l, double& v) {
        return detail::FromChars(f, l, v);
    });
}

Reading Fallback(const char* first, const char* last) {
    return ReadWith(first, last, ReadDecimalDouble);
}

// Compares the two on `text` and on every prefix of it (the end is honoured, not a terminator).
void ExpectSameOnEveryPrefix(const std::string& text) {
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const char* first = text.data();
        const Reading expected = Library(first, first + length);
        const Reading actual = Fallback(first, first + length);
        const std::string shown = "'" + text.substr(0, length) + "'";
        EXPECT_EQ(actual.used, expected.used) << shown;
        EXPECT_EQ(actual.error, expected.error) << shown;
        EXPECT_EQ(actual.isNan, expected.isNan) << shown;
        EXPECT_EQ(actual.bits, expected.bits) << shown;
    }
}

class DoubleFromCharsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kLibraryReadsDoubles) {
            GTEST_SKIP() << "this C++ library has no from_chars for doubles to compare with";
        }
    }
};

TEST_F(DoubleFromCharsTest, FallbackReadsWhatTheLibraryReads) {
    const std::vector<std::string> inputs = {
        // Plain numbers and their forms.
        "0", "-0", "42", "-1.25e-3", "3.141592653589793", ".5", "5.", "007", "1E5", "1e+05", "0.1",
        "2.5", "1.0000000000000002", "123456789012345678901234567890",
        // Rounding: halfway cases and the last digits of long mantissas.
        "9007199254740993", "9007199254740995", "0.30000000000000004", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        // The ends of the range: largest, subnormal, underflow and overflow (refused).
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309",
        "-1e400", "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
        "1e-400", "-1e-400", "0e999999999", "0.000e-99999", "9e-999999999999",
        "1e99999999999999999999", "1e-99999999999999999999",
        "000000000000000000000000000000000000001e-5",
        "0.0000000000000000000000000000000000000000000000000000000000000001e64",
        // Exponents that are not whole: the text ends before the 'e'.
        "1e", "1e+", "1e-", "1e-x", "1ee5", "1e+-5", "2E", ".e5", "5.e",
        // Words: infinities and NaNs in any case, with and without a sequence.
        "inf", "-inf", "INF", "Infinity", "-INFINITY", "infinit", "infinityy", "in", "i", "nan",
        "-nan", "NaN", "nan()", "nan(abc_123)", "nan(ab", "nan(a-b)", "nan(", "na",
        // Refused: nothing matches.
        "", "-", "+1", "+inf", " 1", "\t1", ".", "-.", "..5", "e5", "x", "--1", "\xff",
        // Stops early: hexadecimal, a second point, a comma, trailing text.
        "0x1p3", "0X10", "1.2.3", "1,5", "12abc", "1e5e5", "1 ", "-0.0-"};
    for (const std::string& input : inputs) {
        ExpectSameOnEveryPrefix(input);
    }
}

// Texts made of the characters that matter to the grammar, and the shortest and long forms of
// random doubles, from a fixed seed: whatever they are, the two must agree.
TEST_F(DoubleFromCharsTest, FallbackAgreesOnGeneratedTexts) {
    std::mt19937_64 random(20261226);
    const std::string alphabet = "0123456789.eE+-infatyINFAT()_x ";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(1, 12);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n) {
            text += alphabet[pick(random)];
        }
        ExpectSameOnEveryPrefix(text);
    }
    std::uniform_int_distribution<std::uint64_t> anyBits;
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t bits = anyBits(random);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        std::array<char, 64> shortest{};
        const auto written =
            std::to_chars(shortest.data(), shortest.data() + shortest.size(), value);
        ExpectSameOnEveryPrefix(std::string(shortest.data(), written.ptr));
        std::array<char, 64> digits{};
        const int count = std::snprintf(digits.data(), digits.size(), "%.25e", value);
        ExpectSameOnEveryPrefix(std::string(digits.data(), static_cast<std::size_t>(count)));
    }
}

// The one the tool calls is the library's where there is one.
TEST_F(DoubleFromCharsTest, DoubleFromCharsIsTheLibrarys) {
    const std::string text = "0.1e1x";
    double value = 0.0;
    const std::from_chars_result result =
        DoubleFromChars(text.data(), text.data() + text.size(), value);
    double expected = 0.0;
    const std::from_chars_result library =
        std::from_chars(text.data(), text.data() + text.size(), expected);
    EXPECT_EQ(result.ptr, library.ptr);
    EXPECT_EQ(value, expected);
}

}  // namespace
}  // namespace tamo::tool
