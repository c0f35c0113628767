// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-program runs for the tests: the program on the headless host, with its tones recorded
// and probes that look at the screen and the state at given moments of virtual time.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "run/replay.h"
#include "screen_views.h"

namespace mustrina::test_support {

inline Ticks seconds(double s) { return static_cast<Ticks>(std::llround(s * kTicksPerSecond)); }

// One pass at the start tempo 5555: 55.55 ms of delay.
inline constexpr Ticks kDefaultPass = 5555 * kTicksPerTempoStep;

struct ProgramRun {
    explicit ProgramRun(ReplayOptions options = quiet()) : replay(options) {
        replay.host.on_tone = [this](const TonePart& p) { tones.push_back(p); };
    }
    static ReplayOptions quiet() {
        ReplayOptions o;
        o.program.intro = false;
        return o;
    }
    ProgramState& state() { return replay.program.state(); }
    Screen& screen() { return replay.machine.screen; }
    int count_tones(int frequency) const {
        int n = 0;
        for (const TonePart& p : tones) n += p.frequency == frequency;
        return n;
    }

    Replay replay;
    std::vector<TonePart> tones;
};

}  // namespace mustrina::test_support
