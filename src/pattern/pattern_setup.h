// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A pattern given from outside the program (the render tool's options, the web page's address),
// started as if the user had typed it into the dialog once start-up was over; and the passes
// that then run with no key pressed.
#pragma once

#include <cstdint>

#include "engine/program.h"
#include "panels/pattern_values.h"

namespace mustrina {

struct PatternSetup {
    PatternValues values;
    bool mirror = false;      // the mirror switch on, as key S leaves it
    bool colour_off = false;  // the colour switch off, as key F leaves it
};

// After start_up: the redraw that ends start-up, then the values as the dialog stores them after
// Space (the colours remembered), the switches, and the sprite rebuilt. The caller redraws the
// work area next, as the program does after the dialog.
void start_pattern(Program& program, const PatternSetup& setup);

// `passes` passes of steps and stamps with no key pressed (any count up to 2^63 - 1, in the time
// of two periods of the path at most). A stamp that does not fit is missing, as in the program,
// whose error panel puts back what it covered.
void run_passes(Program& program, std::int64_t passes);
// How many of `passes` run_passes really runs, from a state on the pattern's path: the count less
// whole double periods, which leave the screen and the ball as they found them.
std::int64_t passes_to_run(const ProgramState& state, std::int64_t passes);

}  // namespace mustrina
