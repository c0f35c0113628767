// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The growth of a pattern as an animated GIF, as mustrina-render writes it: the passes run with
// no key pressed, a frame after the first pass, then every K passes and after the last one, each
// pass lasting the tempo delay, the last frame held a while.
#pragma once

#include <cstdint>

#include "engine/program.h"
#include "host/files/gif_files.h"

namespace mustrina {

inline constexpr Ticks kBuildUpHold = 3 * kTicksPerSecond;

// From a pattern just redrawn: runs `passes` passes and gives `gif` the screen after passes 1,
// 1 + K, 1 + 2K, ... and after the last (with 0 passes, the screen as it is), each shown as long
// as the passes until the next take at `tempo` steps of 10 us a pass; the last frame is held
// kBuildUpHold and the film finished with the recipe of its last frame. Throws what GifWriter
// throws.
void record_build_up(Program& program, std::int64_t passes, std::int64_t frame_every, int tempo,
                     GifWriter& gif);

}  // namespace mustrina
