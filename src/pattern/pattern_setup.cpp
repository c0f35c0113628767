// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "pattern/pattern_setup.h"

#include "platform/failure.h"

namespace mustrina {

void start_pattern(Program& program, const PatternSetup& setup) {
    // What start-up's redraw leaves in the status rows is on the screen when the values are set,
    // and a line end in the tile text scrolls it up, just as in the program.
    program.redraw_work_area();
    program.set_pattern(setup.values);
    program.remember_colours();
    program.state().mirror_on = setup.mirror ? 1 : 0;
    if (setup.colour_off) program.colour_switch();
    program.build_ball_sprite();
}

std::int64_t passes_to_run(const ProgramState& state, std::int64_t passes) {
    // The ball's place and directions after pass k + P are those after pass k for every k >= 1,
    // and a stamp, the mirrored one and whether it fits (error 5) depend on them alone. So any
    // 2P passes in a row put every stamp of the period twice and cancel out, from whatever pass
    // they start. What is left is run: 1..2P passes, never 0 for a count above 0, so that the
    // ball ends where it would (the places before pass 1 and after pass 2P differ in the
    // directions only, but they differ).
    const std::int64_t double_period = 2 * path_period(state);
    if (passes <= double_period) return passes;
    return (passes - 1) % double_period + 1;
}

void run_passes(Program& program, std::int64_t passes) {
    ProgramState& st = program.state();
    const std::int64_t run = passes_to_run(st, passes);
    // The passes left out are counted as run: the recipe and the state say how many there were.
    st.passes += passes - run;
    st.stamped += passes - run;
    for (std::int64_t n = 0; n < run; ++n) {
        ++st.passes;
        try {
            program.step_and_stamp();
        } catch (const Failure&) {
        }
    }
}

}  // namespace mustrina
