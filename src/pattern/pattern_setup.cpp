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

void run_passes(Program& program, std::int64_t passes) {
    for (std::int64_t n = 0; n < passes; ++n) {
        ++program.state().passes;
        try {
            program.step_and_stamp();
        } catch (const Failure&) {
        }
    }
}

}  // namespace mustrina
