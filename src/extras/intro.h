// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The welcome page shown once at start-up: the text page, the tiled background, the column of
// colour swatches and the endless rosette animation that waits for the key to go on.
#pragma once

#include "platform/clock.h"
#include "platform/machine.h"

namespace mustrina {

// Returns when a key other than Escape has been pressed; the key is consumed. Escape ends the
// program (throws ProgramEnd).
void show_intro(Machine& m);

// The two last steps of the intro, for the tests.
void draw_colour_swatches(Machine& m);
void run_rosette_animation(Machine& m);

// The rosettes' pace: one ray per this many host ticks, so that the user sees them grow.
inline constexpr Ticks kRayInterval = kTicksPerSecond / 300;

}  // namespace mustrina
