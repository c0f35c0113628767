// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The real machine's time for a host: the monotonic clock in host ticks and sleeping until a
// moment of it, the local time of day, and SIGINT, SIGTERM and SIGHUP caught as a request to end.
// No SDL here.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace mustrina {

class RealClock {
public:
    RealClock();  // now() is 0 here
    Ticks now() const;
    // Sleeps until `until` on this clock, to the nanosecond the system allows.
    void sleep_until(Ticks until) const;

private:
    std::int64_t start_ns_;
};

// The local time of day in hundredths of a second since midnight (0 .. 8,639,999).
std::int64_t local_time_of_day_hundredths();

// From now on SIGINT, SIGTERM and SIGHUP only set a flag, and a wait in progress returns at once; a
// second signal while the first is being handled ends the process the usual way.
void catch_termination_signals();
bool termination_requested();

}  // namespace mustrina
