/*
 * Formats numbers for people in two ways: FormatNumber drops trailing zeros, while Fixed keeps
 * three decimals for square metres and metres. Both write a negative value that rounds to zero
 * without its sign.
 */
#include "views/NumberFormat.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace tamo::tool {

std::string FormatNumber(double value, int decimals) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    std::string text = buffer.data();
    // Only zeros after a decimal point may go: "2.500" becomes "2.5" and "3.000" becomes "3", but
    // "100" written with no decimals has to stay.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // -0.0001 prints as "-0.000" and is trimmed to "-0" by now.
    return text == "-0" ? "0" : text;
}

std::string FormatPoint(const brel::Vector2d& point, int decimals) {
    return "(" + FormatNumber(point.GetX(), decimals) + ", " +
           FormatNumber(point.GetY(), decimals) + ")";
}

std::string Counted(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

std::string Fixed(double value) {
    if (!std::isfinite(value)) {
        return FormatNumber(value);
    }
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.3f", value);
    const std::string text = buffer.data();
    return text == "-0.000" ? "0.000" : text;
}

}  // namespace

std::string FormatSquareMetres(double squareMillimetres) {
    // 2,500,000 mm2 gives "2.500".
    return Fixed(squareMillimetres / 1e6);
}

std::string FormatMetres(double millimetres) {
    return Fixed(millimetres / 1e3);
}

}  // namespace tamo::tool
