// Looking at a screen in the tests: the whole picture, a rectangle of it, the colour of a text
// cell, and how many pixels two pictures differ in.
#pragma once

#include <algorithm>
#include <cstdint>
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

}  // namespace mustrina::test_support
