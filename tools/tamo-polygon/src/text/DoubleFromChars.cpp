/*
 * Reads a double from a character range that need not be terminated, and answers in the form of
 * std::from_chars. The words for infinity and NaN are tried first; otherwise the extent of the
 * number is matched by hand and only that extent goes to strtod. The accepted syntax is therefore
 * decided here, and strtod merely converts. `value` is written only on success.
 */
#include "text/DoubleFromChars.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace tamo::tool {

namespace {

char Lower(char c) {
    // ASCII only and independent of the locale, unlike std::tolower.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether [at, last) starts with `word` (lowercase), in any case.
bool StartsWithWord(const char* at, const char* last, const char* word) {
    for (; *word != '\0'; ++at, ++word) {
        // The end is tested before the byte is read, since nothing terminates the range.
        if (at == last || Lower(*at) != *word) {
            return false;
        }
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNanSequenceChar(char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '_';
}

// "inf", "infinity", "nan", "nan(...)" after the sign; nullptr where none is there.
const char* EndOfNonFinite(const char* at, const char* last, bool negative, double& value) {
    if (StartsWithWord(at, last, "inf")) {
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        // "infinit" takes just the first 3 characters, as the longer word must be complete.
        return at + (StartsWithWord(at, last, "infinity") ? 8 : 3);
    }
    if (!StartsWithWord(at, last, "nan")) {
        return nullptr;
    }
    value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    at += 3;
    // The parenthesis counts only when it is closed: "nan(1_a)" is taken whole, "nan(1" ends after
    // "nan".
    if (at != last && *at == '(') {
        const char* close = at + 1;
        while (close != last && IsNanSequenceChar(*close)) {
            ++close;
        }
        if (close != last && *close == ')') {
            return close + 1;
        }
    }
    return at;
}

}  // namespace

std::from_chars_result ReadDecimalDouble(const char* first, const char* last, double& value) {
    const bool negative = first != last && *first == '-';
    // Only the scan skips the sign; `first` still points at it, so the copy for strtod keeps it
    // and "-0" reads as negative zero.
    const char* at = first + (negative ? 1 : 0);
    double special = 0.0;
    if (const char* end = EndOfNonFinite(at, last, negative, special)) {
        value = special;
        return {end, std::errc()};
    }
    std::size_t digits = 0;
    bool nonzero = false;
    bool point = false;
    // A second point ends the number: "1.2.3" stops after "1.2". A lone "-" or "." leaves `digits`
    // at 0 and is refused below.
    for (; at != last && (IsDigit(*at) || (*at == '.' && !point)); ++at) {
        point = point || *at == '.';
        digits += *at == '.' ? 0 : 1;
        nonzero = nonzero || (*at != '.' && *at != '0');
    }
    if (digits == 0) {
        return {first, std::errc::invalid_argument};
    }
    if (at != last && Lower(*at) == 'e') {
        const char* exponent = at + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) {
            ++exponent;
        }
        // `at` moves past the 'e' only once a digit is seen, so "1e+" is read as 1 and ends before
        // the 'e'.
        if (exponent != last && IsDigit(*exponent)) {
            at = exponent;
            while (at != last && IsDigit(*at)) {
                ++at;
            }
        }
    }
    // strtod rounds correctly (glibc, musl, the MinGW runtime's), but wants a terminated text
    // and the locale's decimal point, so it gets a copy of just what was matched.
    std::string text(first, at);
    const std::string decimalPoint = std::localeconv()->decimal_point;
    // Under a locale with a decimal comma strtod would stop at the point and read "1.5" as 1. Both
    // calls follow the current C locale, which must not change between them.
    if (decimalPoint != ".") {
        const std::size_t dot = text.find('.');
        if (dot != std::string::npos) {
            text.replace(dot, 1, decimalPoint);
        }
    }
    const double read = std::strtod(text.c_str(), nullptr);
    // `nonzero` looks at the digits before the exponent, and so tells "1e-999", which is out of
    // range, from "0e5", which is a true zero.
    if (std::isinf(read) || (read == 0.0 && nonzero)) {
        return {at, std::errc::result_out_of_range};
    }
    value = read;
    return {at, std::errc()};
}

}  // namespace tamo::tool
