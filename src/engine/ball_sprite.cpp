// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "engine/program.h"
#include "platform/numeric.h"

namespace mustrina {

// Paints a sample ball of radius param_b in its box, filled with the tile text if there is one and
// with colour_i otherwise, and saves it as the sprite that step_and_stamp later stamps with XOR.
void Program::build_ball_sprite() {
    Screen& s = m_.screen;
    Draw& d = m_.draw;
    const int outline = round_half_even(state_.colour_a);

    s.set_text_colour(2);
    s.set_cursor(30, 62);
    s.print_text(std::string(12, ' '));

    d.fill_box(kBallBoxX1, kBallBoxY1, kBallBoxX2, kBallBoxY2, 0);
    d.draw_circle(kBallCentreX, kBallCentreY, state_.param_b, outline);
    if (!state_.tile_text.empty())
        d.tile_fill(kBallCentreX, kBallCentreY, state_.tile_text, outline);
    else
        d.flood_fill(kBallCentreX, kBallCentreY, round_half_even(state_.colour_i), outline);

    // The saved square is centred on the ball and reaches half pixels each way: param_s 20 takes
    // 20 to the left and 20 to the right of the centre.
    const int half = round_half_even(state_.param_s);
    d.save_rect(kBallCentreX - half, kBallCentreY - half, kBallCentreX + half, kBallCentreY + half,
                state_.ball_sprite);
    // Cleared again before the sprite goes back: the box shows exactly what every stamp holds.
    d.fill_box(kBallBoxX1, kBallBoxY1, kBallBoxX2, kBallBoxY2, 0);
    d.put_rect(kBallCentreX - half, kBallCentreY - half, state_.ball_sprite.image(), PutMode::Pset);
    // This wipes the work area down to work_bottom, so the key commands that call this method
    // answer Redraw.
    d.fill_box(0, 0, 639, round_half_even(state_.work_bottom), 0);
    s.set_text_colour(7);
}

}  // namespace mustrina
