// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "panels/tips_panel.h"

#include "panels/bevelled_frame.h"
#include "platform/cp437.h"

namespace mustrina {

namespace {

constexpr int kTextCol = 19;
constexpr int kFirstRow = 9;

constexpr const char* kTable[] = {
    "  X   Y   H   B   S  │   X   Y   H   B   S ", " ------------------- │ --------------------",
    "  4   4   0  22  22  │  13  13   0  22  22 ", "  8   8   0  22  17  │   1  22   0  22  22 ",
    "  8   8   0  22   9  │  40   1   0  17  17 ", "  8   8   0  15  15  │   2  33   0  15  15 ",
    "  2  13   0  22  22  │  17  18   0  17  17 ", "  8   9   4  22  22  │   9   9  14  17   9 ",
    "  8   9   4  22  20  │   9   9  14  22  22 ", "  8   9   4   7   7  │   9   9  14  22  18 ",
};

}  // namespace

void show_tips_panel(Machine& m) {
    Screen& s = m.screen;
    const int colour = m.random_frame_colour();
    draw_bevelled_frame(m.draw, 133, 102, 503, 317, 6, static_cast<float>(colour));

    // The table takes whatever text colour is in force (the loop's 7); only the last line has
    // its own.
    int row = kFirstRow;
    for (const char* line : kTable) {
        s.set_cursor(row++, kTextCol);
        s.print_text(cp437(line));
    }
    s.set_text_colour(3);
    s.set_cursor(row, kTextCol);
    s.print_text("        Maximalwerte :  40  40  20  22  22 ");
}

}  // namespace mustrina
