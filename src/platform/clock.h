// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's unit of time. One tick of the host clock is 1/291,300,000 s, chosen so that the
// period of the 582.6 Hz sound clock (500,000 ticks) and the 10 us tempo step (2,913 ticks) are
// both whole numbers: virtual time never drifts, however long a run is.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace mustrina {

using Ticks = std::int64_t;

inline constexpr Ticks kTicksPerSecond = 291'300'000;
inline constexpr Ticks kTicksPerSoundPeriod = 500'000;  // 1 / 582.6 Hz
inline constexpr Ticks kTicksPerTempoStep = 2'913;      // 10 us
inline constexpr Ticks kForever = std::numeric_limits<Ticks>::max() / 4;

// One clock tick of the PC timer, 1/18.2 s, in host ticks (rounded).
inline Ticks ticks_from_timer_ticks(double timer_ticks) {
    return static_cast<Ticks>(
        std::llround(timer_ticks * static_cast<double>(kTicksPerSecond) / 18.2));
}

inline double seconds_from_ticks(Ticks t) {
    return static_cast<double>(t) / static_cast<double>(kTicksPerSecond);
}

}  // namespace mustrina
