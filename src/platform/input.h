// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard as the program sees it: key strings (one character byte, or byte 0 and a scan
// code), the type-ahead queue that the host fills, the two ways of reading it, the timed pause,
// the time of day and the 24-bit pseudo-random generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"

namespace mustrina {

// Empty (no key), one character byte, or byte 0 followed by a scan code.
using KeyString = std::string;

inline KeyString extended_key(int scan_code) {
    return KeyString{'\0', static_cast<char>(scan_code)};
}

// The type-ahead queue, filled by the host as keys are typed; keys beyond its capacity are lost,
// as on the PC.
class KeyQueue {
public:
    static constexpr std::size_t kCapacity = 15;

    bool push(const KeyString& key);  // false when the key was dropped
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    KeyString pop();  // empty when there is none
    void clear();

    // The keys ever queued; each has its number in this count, from 0, in the order queued.
    std::uint64_t queued() const { return taken_ + count_; }
    // Told when clear() throws keys away: the number of the first and how many (for a replay,
    // which tells the script's author).
    std::function<void(std::uint64_t first, std::size_t count)> on_discard;

private:
    std::uint64_t taken_ = 0;  // keys that left the queue, taken or thrown away
    std::array<KeyString, kCapacity> keys_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

class Keyboard {
public:
    Keyboard(Host& host, KeyQueue& queue) : host_(host), queue_(queue) {}

    KeyString poll_key();  // never waits
    // One byte; an extended key gives 0 now and its scan code at the next call.
    std::string wait_key();
    // The next whole key string, waiting as long as it takes (the dialogs' poll loops).
    KeyString wait_key_string();
    void flush_key_buffer();  // the pending byte of wait_key is kept
    // Waits n seconds (18n + round(n/5) clock ticks) or until a key is pressed; the key stays
    // queued.
    void pause_for_key(int seconds);

    int pending_byte() const { return pending_; }

private:
    Host& host_;
    KeyQueue& queue_;
    int pending_ = -1;
};

// The 24-bit linear congruential generator of the PC's interpreter.
class Random {
public:
    void seed_random(double value);
    float random_unit();
    std::uint32_t seed() const { return seed_; }
    void set_seed(std::uint32_t seed) { seed_ = seed & 0xFFFFFF; }

private:
    std::uint32_t seed_ = 0x50000;
};

}  // namespace mustrina
