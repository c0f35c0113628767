// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the program asks of the machine it runs on: a clock, waiting, keys in, frames out, sound
// out. The platform rules never touch a real clock or device; a host provides them. The headless
// host runs on a virtual clock with scripted keys; the SDL host on a window and a real clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace mustrina {

class KeyQueue;
class Screen;

// One part queued to the tone generator: frequency (0 for silence) for a number of periods of
// the 582.6 Hz sound clock, starting at `start` on the host clock.
struct TonePart {
    Ticks start = 0;
    int frequency = 0;
    int periods = 0;
    Ticks end() const { return start + static_cast<Ticks>(periods) * kTicksPerSoundPeriod; }
};

class Host {
public:
    virtual ~Host() = default;

    // The machine's devices that the host feeds: the type-ahead queue and the screen to present.
    virtual void attach(KeyQueue& keys, const Screen& screen) = 0;

    // The host clock, ticks since the run began.
    virtual Ticks now() = 0;

    // Waits until `deadline`. With wake_on_key, a key press (a modifier alone included) ends the
    // wait early and the result is true. Hosts present the screen here when it has changed.
    virtual bool wait_until(Ticks deadline, bool wake_on_key) = 0;

    // The tempo delay after a pass. A host may pace it against a running schedule.
    virtual void delay(Ticks length) { wait_until(now() + length, false); }

    // The time of day in hundredths of a second since midnight (0 .. 8,639,999).
    virtual std::int64_t time_of_day_hundredths() = 0;

    // The tone generator's clock: when parts start and end. By default the host clock; a host
    // whose audio device runs on its own sample clock may follow that instead.
    virtual Ticks sound_now() { return now(); }
    virtual void wait_sound_until(Ticks sound_deadline) { wait_until(sound_deadline, false); }

    // A device (the printer) waits in real time for something outside the program: a device
    // that takes no byte, a spooler that has not ended. The device calls this again and again
    // with short times and keeps its own deadline on the real clock, since the host clock may
    // be virtual. A host stays alive meanwhile (a window goes on presenting and answering its
    // close button) and may end the program here (ProgramEnd). Returns when `fd` is ready for
    // the poll(2) `events` or `most` has passed; with fd < 0 it only waits.
    virtual void wait_for_device(int fd, short events, std::chrono::milliseconds most) = 0;

    // Words for the person about a device's work (where a printout went, what the printer is
    // waiting for, which printer failed), beside what the PC's screen shows. A window shows them
    // in its title and on standard error; a headless host drops them.
    virtual void device_notice(const std::string& message) { (void)message; }

    // A part was queued to the tone generator (it starts at part.start on the sound clock).
    virtual void tone_queued(const TonePart& part) { (void)part; }
    // All sound stops at once and the queue is emptied (at `at` on the sound clock).
    virtual void sound_stopped(Ticks at) { (void)at; }
};

}  // namespace mustrina
