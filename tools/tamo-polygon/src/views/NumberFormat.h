#pragma once

#include <cstddef>
#include <string>

#include "BrelMathInterface/Vector2d.h"

namespace tamo::tool {

// A number as people read it in the table and the picture: at most `decimals` decimals, no
// trailing zeros, no "-0"; "nan", "inf" and "-inf" for the values that are no number.
std::string FormatNumber(double value, int decimals = 3);
// "(x, y)", each as FormatNumber gives it.
std::string FormatPoint(const brel::Vector2d& point, int decimals = 3);

// A count and its noun: "1 loop", "2 loops".
std::string Counted(std::size_t n, const std::string& one, const std::string& many);

// The table's quantities, from the report's mm^2 and mm: square metres and metres, each with
// three decimals (to 1000 mm^2 and to the millimetre), without the unit. The JSON report has them
// in full.
std::string FormatSquareMetres(double squareMillimetres);
std::string FormatMetres(double millimetres);

}  // namespace tamo::tool
