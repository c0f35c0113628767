// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "panels/bevelled_frame.h"

#include <cmath>

#include "platform/numeric.h"

namespace mustrina {

void draw_bevelled_frame(Draw& draw, float x1, float y1, float x2, float y2, float thickness,
                         float colour) {
    const int base = round_half_even(colour);
    const int light = round_half_even(colour + 8);
    auto line = [&](float ax, float ay, float bx, float by, int c) {
        draw.draw_line(round_half_even(ax), round_half_even(ay), round_half_even(bx),
                       round_half_even(by), c);
    };
    draw.fill_box(round_half_even(x1), round_half_even(y1), round_half_even(x2),
                  round_half_even(y2), 0);
    const float half = std::floor(thickness / 2);
    // Right, bottom, left, top: later edges overwrite earlier ones, so the bands of two edges
    // meet on the diagonal of each corner.
    for (float m = 0; m <= thickness; ++m) line(x2 - m, y1, x2 - m, y2, m <= half ? base : light);
    for (float m = 0; m <= thickness; ++m)
        line(x1 + m, y2 - m, x2 - m - 1, y2 - m, m <= half ? base : light);
    for (float m = 0; m <= thickness; ++m)
        line(x1 + m, y1, x1 + m, y2 - m, m <= half ? light : base);
    for (float m = 0; m <= thickness; ++m)
        line(x1 + m, y1 + m, x2 - m, y1 + m, m <= half ? light : base);
}

}  // namespace mustrina
