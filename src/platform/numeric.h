// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Numbers of the program are single-precision values holding whole numbers; they become integers
// only where a pixel, colour, count or frequency is needed, rounded to nearest with halves to even.
// Also the one exact decimal text of a value, for everything the programs write for other programs.
#pragma once

#include <cmath>
#include <string>

namespace mustrina {

// Nearest integer, halves to even (the default floating-point rounding mode).
inline int round_half_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// How exact_number_text writes a value; both forms read back as the same float.
enum class NumberForm {
    Shortest,    // the fewest digits that read back as the same float, never an exponent: 0.6, 8
    NineDigits,  // whole numbers below 10^9 in full, others with nine significant digits
};

// A value in decimal, exactly: recipes and addresses use the shortest form; the state dump keeps
// its nine-digit form, which the scripts that read it were written against.
std::string exact_number_text(float value, NumberForm form = NumberForm::Shortest);

}  // namespace mustrina
