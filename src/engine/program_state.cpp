// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "engine/program_state.h"

#include <algorithm>

#include "engine/program.h"
#include "platform/numeric.h"

namespace mustrina {

// Prepares the state and the screen that a pattern starts from. Start-up sets the defaults before
// it draws, since the sample ball is cut from param_b and the two colours. A redraw records the
// current values in state_.drawn, blanks the screen down to work_bottom + 3 (383 by default),
// repaints the legend and returns the ball to 0, 0.
void ProgramState::set_defaults() {
    const PatternValues start;
    param_x = start.x;
    param_y = start.y;
    param_h = start.h;
    click_on = 0;
    colour_i = start.i;
    colour_a = start.a;
    saved_i = colour_i;
    saved_a = colour_a;
    work_bottom = 380;
    param_b = start.b;
    param_s = start.s;
    tempo = kTempoStart;
    tile_text = start.tile_text;
    colour_off = 0;
    menu_hidden = 0;
    mirror_on = 0;
    ball_x = ball_y = 0;
    dir_x = dir_y = 0;
    ball_sprite.clear();
    menu_strip.clear();
    drawn = {};
}

void Program::start_up() {
    m_.screen.open_graphics_screen();
    state_.set_defaults();
    if (options_.intro) show_intro();
    m_.screen.clear_screen();

    // The first sprite is the full ball, cut with half-size B; it stays in the legend box.
    const int b = round_half_even(state_.param_b);
    m_.draw.draw_circle(kBallCentreX, kBallCentreY, state_.param_b,
                        round_half_even(state_.colour_a));
    m_.draw.flood_fill(kBallCentreX, kBallCentreY, round_half_even(state_.colour_i),
                       round_half_even(state_.colour_a));
    // Both corners are inclusive, so the sprite is 2b + 1 pixels each way: b = 22 gives 45 x 45.
    m_.draw.save_rect(kBallCentreX - b, kBallCentreY - b, kBallCentreX + b, kBallCentreY + b,
                      state_.ball_sprite);
}

void Program::redraw_work_area() {
    Screen& s = m_.screen;
    Draw& d = m_.draw;
    // The sprite was cut from these values, and the path follows them until the next redraw.
    state_.drawn = {.drawn = true,
                    .values = pattern(),
                    .mirror_on = state_.mirror_on,
                    .colour_off = state_.colour_off,
                    .saved_i = state_.saved_i,
                    .saved_a = state_.saved_a,
                    .stamped_before = state_.stamped};
    d.fill_box(0, 0, 639, round_half_even(state_.work_bottom + 3), 0);

    s.set_cursor(29, 2);
    s.set_text_colour(14);
    s.print_text("Ende - ESC");
    s.set_cursor(30, 2);
    s.set_text_colour(14);
    s.print_text("HILFE - F1");
    // These blanks wipe columns 12 to 74, so the tile text at column 62 must be printed after
    // them.
    s.print_text(std::string(63, ' '));
    s.set_cursor(30, 62);
    s.set_text_colour(2);
    s.print_text(state_.tile_text);
    // The min keeps the unsigned subtraction from wrapping when the text is longer than 12.
    s.print_text(std::string(12 - std::min<std::size_t>(12, state_.tile_text.size()), ' '));

    // A step of 24 pixels equals three text columns of 8, which keeps each number under its box.
    for (int i = 0; i < 16; ++i) {
        d.fill_box(106 + 24 * i, 450, 118 + 24 * i, 462, i);
        d.draw_box(106 + 24 * i, 450, 118 + 24 * i, 462, 8);
        s.set_cursor(30, 14 + 3 * i);
        s.set_text_colour(7);
        s.print_number_field(static_cast<float>(i), "##");
    }

    state_.ball_x = 0;
    state_.ball_y = 0;
}

}  // namespace mustrina
