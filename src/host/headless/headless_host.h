// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The host without a display: a virtual clock that only waits move, keys typed at scripted
// times, the screen kept for shots, and the tone generator's parts handed to a listener.
// Waiting never takes real time, so a run of hours of virtual time takes moments.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/host.h"
#include "platform/input.h"

namespace mustrina {

// The script has run out: the run ends here.
struct RunEnded {};

class HeadlessHost final : public Host {
public:
    // The time of day at the start of the run, in hundredths of a second since midnight.
    explicit HeadlessHost(std::int64_t start_time_of_day_hundredths = 12 * 360000);

    void attach(KeyQueue& keys, const Screen& screen) override;
    Ticks now() override { return now_; }
    bool wait_until(Ticks deadline, bool wake_on_key) override;
    void delay(Ticks length) override;
    std::int64_t time_of_day_hundredths() override;
    void tone_queued(const TonePart& part) override;
    // A real device waits in real time; the virtual clock stands still meanwhile.
    void wait_for_device(int fd, short events, std::chrono::milliseconds most) override;

    // --- Scripting. Actions run, in the order scheduled, when the clock reaches their time.
    void schedule(Ticks at, std::function<void()> action);
    // A key typed now: into the type-ahead queue (dropped when it is full), and a key press
    // that ends a wait for keys.
    void type_key(const KeyString& key);
    // A key press that queues nothing (a modifier alone).
    void press_modifier() { pressed_ = true; }
    // The run ends when the clock would pass this time (never, by default).
    void end_at(Ticks at) { end_at_ = at; }

    // What the program is doing while scripted actions run: the tempo delay between passes, a
    // wait for a key, or another wait (a tone playing, a timed pause).
    enum class Waiting { Delay, Key, Other };
    Waiting waiting() const { return waiting_; }
    // Waiting for a key and nothing else (no time limit): the clock goes straight to the next
    // scripted action, however far away it is.
    bool idle() const { return idle_; }

    std::function<void(const TonePart&)> on_tone;

    // Where a window would present the screen. The headless host has no display; its present
    // moments are the ones at which the SDL host presents what the program has drawn: when the
    // program begins a wait (the tempo delay, a wait for a key, a tone, a timed pause), and after
    // each scripted action during the wait. The listener returns a time at which it wants to be
    // asked again if the wait is still going on then (a picture it held back), or kForever; the
    // virtual clock stops there on its way through the wait.
    std::function<Ticks(Ticks now)> on_present;

private:
    Ticks present_now() { return on_present ? on_present(now_) : kForever; }

    Ticks now_ = 0;
    std::int64_t start_tod_;
    KeyQueue* keys_ = nullptr;
    std::multimap<Ticks, std::function<void()>> events_;
    Ticks end_at_ = kForever;
    bool pressed_ = false;
    Waiting waiting_ = Waiting::Other;
    bool idle_ = false;
};

}  // namespace mustrina
