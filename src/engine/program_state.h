// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The one record of program state for the whole run: the seven pattern values, the tile text,
// the remembered colours, the four switches, the tempo, the ball's position and directions, and
// the two image stores (the ball sprite and the hidden menu strip).
#pragma once

#include <cstdint>
#include <string>

#include "panels/pattern_values.h"
#include "platform/draw.h"

namespace mustrina {

// Store capacities: cells of four bytes, as the program reserves them.
inline constexpr std::size_t kBallSpriteBytes = 351 * 4;  // 45 x 45 pixels
inline constexpr std::size_t kMenuStripBytes = 7901 * 4;  // 640 x 98 pixels

// The sample ball: its centre, and the box at the bottom right corner that shows it.
inline constexpr int kBallCentreX = 615;
inline constexpr int kBallCentreY = 455;
inline constexpr int kBallBoxX1 = 591, kBallBoxY1 = 431, kBallBoxX2 = 639, kBallBoxY2 = 479;

// The pattern that the work area holds: the values and switches it was drawn with, recorded at
// its redraw, and the passes stamped before it. The dialog changes the state's values field by
// field while the old pattern stands still, so a picture's recipe is taken from here.
struct DrawnPattern {
    bool drawn = false;  // no pattern yet (the intro)
    PatternValues values;
    float mirror_on = 0;
    float colour_off = 0;
    float saved_i = 0;
    float saved_a = 0;
    std::int64_t stamped_before = 0;  // ProgramState::stamped at the redraw
};

struct ProgramState {
    // Every number is single precision, holding a whole number in normal use.
    float param_x = 0;
    float param_y = 0;
    float param_h = 0;
    float param_b = 0;
    float param_s = 0;
    float colour_i = 0;
    float colour_a = 0;
    std::string tile_text;  // code-page-437 bytes, at most 12
    float saved_i = 0;
    float saved_a = 0;
    float colour_off = 0;
    float menu_hidden = 0;
    float click_on = 0;
    float mirror_on = 0;
    float tempo = 0;
    float work_bottom = 0;
    float ball_x = 0;
    float ball_y = 0;
    float dir_x = 0;
    float dir_y = 0;
    ImageStore ball_sprite{kBallSpriteBytes};
    ImageStore menu_strip{kMenuStripBytes};

    // Passes of the animation loop run since start-up (for the tools; the program shows none).
    std::int64_t passes = 0;
    // Passes whose stamps are on the screen: counted when a pass's steps (and their clicks, which
    // wait for the tone) are done and it stamps; a mirrored stamp that failed stays missing.
    std::int64_t stamped = 0;
    DrawnPattern drawn;

    void set_defaults();
};

}  // namespace mustrina
