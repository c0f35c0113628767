// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "run/build_up.h"

#include <algorithm>

#include "pattern/pattern_setup.h"
#include "pattern/recipe.h"

namespace mustrina {

void record_build_up(Program& program, std::int64_t passes, std::int64_t frame_every, int tempo,
                     GifWriter& gif) {
    const std::uint8_t* pixels = program.machine().screen.pixels();
    const Ticks pass_time = static_cast<Ticks>(tempo) * kTicksPerTempoStep;
    // The screen after pass p is shown during that pass's delay: from the first delay on.
    const auto shown_at = [&](std::int64_t p) {
        return std::max<std::int64_t>(p - 1, 0) * pass_time;
    };
    std::int64_t done = 0;
    const auto take = [&](std::int64_t p) {
        run_passes(program, p - done);
        done = p;
        gif.add_frame(pixels, shown_at(p));
    };
    const std::int64_t every = std::max<std::int64_t>(frame_every, 1);
    for (std::int64_t p = 1; p < passes; p += every) {
        take(p);
        if (passes - p <= every) break;  // no step past the last pass, however large
    }
    take(passes);
    gif.finish(shown_at(passes) + kBuildUpHold, gif_recipe_comment(program.state()));
}

}  // namespace mustrina
