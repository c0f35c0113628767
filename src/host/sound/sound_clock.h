// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The tone generator's clock for a host whose audio device plays a stream of samples: it runs a
// lead ahead of the stream, so that every part is queued well before the device needs it, and a
// wake-up that comes late on a busy machine is taken from that lead instead of leaving a gap in
// the sound. Keeps the lead, the last reading and the end of the queued sound; no SDL here.
#pragma once

#include <algorithm>

#include "platform/clock.h"

namespace mustrina {

class StreamSoundClock {
public:
    // The lead never drops below `min_lead` (one device buffer: the device may ask for that much
    // at any moment); `reserve` beyond it is what late wake-ups may use up.
    StreamSoundClock(Ticks min_lead, Ticks reserve)
        : min_lead_(min_lead), full_lead_(min_lead + reserve), lead_(full_lead_) {}

    // The clock, given the stream's position on the host clock (the samples handed to the
    // device and the time since). `playing`: the stream still holds queued sound. The clock
    // never goes back.
    Ticks read(Ticks stream, bool playing) {
        // With nothing left to play no part waits on the clock: the lead that late wake-ups
        // used up comes back at once, and its step forward only sets where the next sound
        // begins.
        if (!playing) lead_ = full_lead_;
        last_ = std::max(last_, stream + lead_);
        return last_;
    }

    // A part that ends at `end` on this clock was queued; all sound stopped at `at`.
    void queued(Ticks end) { queued_end_ = end; }
    void stopped(Ticks at) { queued_end_ = std::min(queued_end_, at); }

    // A wait for `deadline` begins. A lead that was used up comes back a little at each wait,
    // a quarter of the time waited at most, so the program catches up with the sound by waits
    // that end early rather than at once; the clock never passes the deadline by it.
    void wait_begins(Ticks stream, Ticks deadline) {
        const Ticks ahead = deadline - read(stream, true);
        if (lead_ < full_lead_ && ahead > 0) lead_ += std::min(full_lead_ - lead_, ahead / 4);
    }

    // The wait for `deadline` woke `late` host ticks after the time it was meant to. When the
    // clock has meanwhile passed the end of the queued sound, the program would begin its next
    // part after a gap; but the device is a lead behind and has not played that far yet. The
    // lateness is taken from the lead, and the program finds the clock where it meant to wake.
    // Lateness that leaves the queued sound unfinished is left alone, and so is a clock that
    // moved on by the device's own pace, which is no lateness at all.
    void wait_woke(Ticks stream, Ticks deadline, Ticks late) {
        if (late <= 0) return;
        const Ticks t = read(stream, true);
        if (t < queued_end_) return;
        const Ticks give = std::min({t - deadline, late, lead_ - min_lead_});
        if (give <= 0) return;
        lead_ -= give;
        last_ = t - give;
    }

    Ticks lead() const { return lead_; }
    Ticks full_lead() const { return full_lead_; }

private:
    Ticks min_lead_;
    Ticks full_lead_;
    Ticks lead_;
    Ticks last_ = 0;
    Ticks queued_end_ = 0;
};

}  // namespace mustrina
