// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Looking at a screen in the tests: the whole picture, a rectangle of it, the colour of a text
// cell, how many pixels two pictures differ in, and the error panel's printer question.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace mustrina::test_support {

using Pixels = std::vector<std::uint8_t>;

inline Pixels snapshot(const Screen& s) { return Pixels(s.pixels(), s.pixels() + kScreenPixels); }
inline Pixels copy_screen(const Screen& s) { return snapshot(s); }

// The pixels of a rectangle, row by row.
inline Pixels copy_rect(const Screen& s, int x1, int y1, int x2, int y2) {
    Pixels out;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) out.push_back(s.pixel(x, y));
    return out;
}

inline int count_differences(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// The one colour other than 0 in a text cell (0 for a blank cell).
inline int cell_colour(const Screen& s, int row, int col) {
    int colour = 0;
    for (int y = (row - 1) * 16; y < row * 16; ++y)
        for (int x = (col - 1) * 8; x < col * 8; ++x) colour = std::max<int>(colour, s.pixel(x, y));
    return colour;
}

// The error panel's text on row 8 from column 20, as the screen shows it.
inline std::string panel_text_pixels(const Screen& s, std::size_t chars) {
    std::string out;
    for (int y = 7 * 16; y < 8 * 16; ++y)
        for (int x = 19 * 8; x < static_cast<int>(19 + chars) * 8; ++x)
            out += static_cast<char>(s.pixel(x, y));
    return out;
}

// The same text as the error panel shows it for a printer failure with this number.
inline std::string question_pixels(int number) {
    Screen ref;
    ref.open_graphics_screen();
    ref.set_cursor(8, 20);
    ref.set_text_colour(13);
    ref.print_text("Fehler " + std::to_string(number) + "     Drucker nicht bereit / ok ?");
    return panel_text_pixels(ref, 41);
}

}  // namespace mustrina::test_support
