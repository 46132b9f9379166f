#pragma once

#include <charconv>
#include <type_traits>
#include <utility>

// Decimal text to double as std::from_chars reads it (std::chars_format::general), on every C++
// library: some (libc++ before 20, which the WebAssembly build uses) have no floating-point
// from_chars, and get ReadDecimalDouble in its place.
namespace tamo::tool {

// What from_chars takes, and what this reads, from [first, last):
// - an optional '-' (never '+', never white space), then one of
// - "inf" or "infinity" (any case): that infinity;
// - "nan" (any case), with "(" letters, digits and '_' ")" after it taken too where they are
//   all there: a quiet NaN of that sign;
// - decimal digits with at most one '.', at least one digit in all, then an exponent ('e' or
//   'E', an optional sign, digits) where one is whole (else the text ends before the 'e'); no
//   hexadecimal ("0x1" reads as 0 and stops at 'x').
// The value is the nearest double (ties to even), as strtod rounds. The answer is
// - {the end of what was read, errc()} with `value` set;
// - {first, errc::invalid_argument} where nothing matches, `value` untouched;
// - {the end, errc::result_out_of_range} where the finite text rounds to an infinity, or
//   nonzero digits round to zero (a subnormal result is in range), `value` untouched.
std::from_chars_result ReadDecimalDouble(const char* first, const char* last, double& value);

namespace detail {

template <typename Number, typename = void>
struct LibraryReadsFloatingPoint : std::false_type {};
template <typename Number>
struct LibraryReadsFloatingPoint<
    Number,
    std::void_t<decltype(std::from_chars(std::declval<const char*>(), std::declval<const char*>(),
                                         std::declval<Number&>()))>> : std::true_type {};

// A template, so that the call of std::from_chars is only compiled where it exists.
template <typename Number>
std::from_chars_result FromChars(const char* first, const char* last, Number& value) {
    if constexpr (LibraryReadsFloatingPoint<Number>::value) {
        return std::from_chars(first, last, value);
    } else {
        return ReadDecimalDouble(first, last, value);
    }
}

}  // namespace detail

// std::from_chars(first, last, value) where the C++ library has it, ReadDecimalDouble where not.
inline std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value) {
    return detail::FromChars(first, last, value);
}

// Whether DoubleFromChars is the C++ library's own (the tests compare the two where it is).
inline constexpr bool kLibraryReadsDoubles = detail::LibraryReadsFloatingPoint<double>::value;

}  // namespace tamo::tool
