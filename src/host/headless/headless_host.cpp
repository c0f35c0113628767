// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/headless/headless_host.h"

#include "host/device_wait.h"

namespace mustrina {

HeadlessHost::HeadlessHost(std::int64_t start_time_of_day_hundredths)
    : start_tod_(start_time_of_day_hundredths) {}

void HeadlessHost::attach(KeyQueue& keys, const Screen&) { keys_ = &keys; }

// Wraps at midnight, 8640000 hundredths: a run started at 12:00 (4320000) that has lasted 13 hours
// (4680000) gives 9000000 % 8640000 = 360000, which is 01:00.
std::int64_t HeadlessHost::time_of_day_hundredths() {
    const std::int64_t elapsed = now_ / (kTicksPerSecond / 100);
    return (start_tod_ + elapsed) % (24 * 360000);
}

void HeadlessHost::wait_for_device(int fd, short events, std::chrono::milliseconds most) {
    wait_for_descriptor(fd, events, most);
}

void HeadlessHost::tone_queued(const TonePart& part) {
    if (on_tone) on_tone(part);
}

void HeadlessHost::schedule(Ticks at, std::function<void()> action) {
    // The multimap keeps entries with equal times in the order of insertion, so actions for the
    // same moment run as scheduled.
    events_.emplace(at, std::move(action));
}

void HeadlessHost::type_key(const KeyString& key) {
    if (keys_) keys_->push(key);
    pressed_ = true;
}

void HeadlessHost::delay(Ticks length) {
    // Set before the wait, since wait_until changes it only for a key wait and puts it back to
    // Other at the end.
    waiting_ = Waiting::Delay;
    wait_until(now_ + length, false);
}

bool HeadlessHost::wait_until(Ticks deadline, bool wake_on_key) {
    // The destructor restores both fields on every way out, the RunEnded exception included.
    struct Reset {
        Waiting& w;
        bool& idle;
        ~Reset() {
            w = Waiting::Other;
            idle = false;
        }
    } reset{waiting_, idle_};
    if (wake_on_key) waiting_ = Waiting::Key;
    idle_ = wake_on_key && deadline >= kForever;
    if (deadline < now_) deadline = now_;
    // A press from before this wait must not end it; only one made by an action run below counts.
    pressed_ = false;
    Ticks again = present_now();
    for (;;) {
        const Ticks next = events_.empty() ? kForever : events_.begin()->first;
        // A present that was asked for again comes before the run's end and before a scripted
        // action at the same moment.
        if (again < kForever && again <= deadline && again <= next && again <= end_at_) {
            if (again > now_) now_ = again;
            again = present_now();
            continue;
        }
        if (events_.empty() || next > deadline) break;
        auto it = events_.begin();
        // An action whose time has already passed runs at the present time, so the clock never
        // goes back.
        if (it->first > now_) now_ = it->first;
        // The action is taken out of the map before it runs, so it may schedule further ones; the
        // next round looks up the earliest entry afresh.
        auto action = std::move(it->second);
        events_.erase(it);
        action();
        if (wake_on_key && pressed_) return true;
        again = present_now();
    }
    // Waiting for a key that no script will ever type: the run is over.
    if (deadline >= kForever) deadline = end_at_ < kForever ? end_at_ + 1 : kForever;
    if (deadline > end_at_ || deadline >= kForever) {
        if (end_at_ < kForever) now_ = end_at_;
        throw RunEnded{};
    }
    now_ = deadline;
    return false;
}

}  // namespace mustrina
