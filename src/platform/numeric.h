// Numbers of the program are single-precision values holding whole numbers; they become integers
// only where a pixel, colour, count or frequency is needed, rounded to nearest with halves to even.
#pragma once

#include <cmath>

namespace mustrina {

// Nearest integer, halves to even (the default floating-point rounding mode).
inline int round_half_even(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace mustrina
