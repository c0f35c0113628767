// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The tempo delay on a real clock. Each pass is due one delay after the previous one was due,
// plus the time the pass itself worked (a click sweep lengthens its pass, as on the PC), so a
// late wake-up is made up by the next pass and short delays keep their average rate. Keeps the
// time the last delay was due and when it ended.
#pragma once

#include "platform/clock.h"

namespace mustrina {

class PassSchedule {
public:
    // A schedule this far behind starts afresh instead of racing to catch up.
    static constexpr Ticks kFarBehind = kTicksPerSecond / 10;

    // A pass asks, at `now`, for a delay of `length`: when the delay ends.
    Ticks due(Ticks now, Ticks length) {
        Ticks next = started_ ? due_ + (now - resumed_) + length : now + length;
        if (now - next > kFarBehind) next = now + length;
        due_ = next;
        started_ = true;
        return next;
    }

    // The delay has ended (at the due time, a little after it, or early when the rest was too
    // short to sleep).
    void resumed(Ticks now) { resumed_ = now; }

private:
    bool started_ = false;
    Ticks due_ = 0;
    Ticks resumed_ = 0;
};

}  // namespace mustrina
