// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/input.h"

#include <cmath>
#include <cstring>

namespace mustrina {

// Keeps typed keys in a ring, hands them out whole or byte by byte, and steps a 24-bit random
// generator. Keys enter behind the last one and leave at head_, both wrapping at kCapacity. Empty
// strings are refused, since an empty result from pop means no key.
bool KeyQueue::push(const KeyString& key) {
    if (count_ == kCapacity || key.empty()) return false;
    keys_[(head_ + count_) % kCapacity] = key;
    ++count_;
    return true;
}

KeyString KeyQueue::pop() {
    if (count_ == 0) return {};
    KeyString key = std::move(keys_[head_]);
    head_ = (head_ + 1) % kCapacity;
    --count_;
    ++taken_;
    return key;
}

void KeyQueue::clear() {
    // Runs before the counts change, while taken_ is still the first discarded key's number.
    if (count_ > 0 && on_discard) on_discard(taken_, count_);
    taken_ += count_;
    head_ = (head_ + count_) % kCapacity;
    count_ = 0;
}

KeyString Keyboard::poll_key() { return queue_.pop(); }

KeyString Keyboard::wait_key_string() {
    while (queue_.empty()) host_.wait_until(kForever, true);
    return queue_.pop();
}

std::string Keyboard::wait_key() {
    // Only this method reads pending_, so a waiting scan code survives poll_key and
    // wait_key_string.
    if (pending_ >= 0) {
        std::string byte(1, static_cast<char>(pending_));
        pending_ = -1;
        return byte;
    }
    KeyString key = wait_key_string();
    if (key.size() == 2) pending_ = static_cast<unsigned char>(key[1]);
    return key.substr(0, 1);
}

void Keyboard::flush_key_buffer() { queue_.clear(); }

void Keyboard::pause_for_key(int seconds) {
    // For 13 seconds: 234 + round(2.6) = 237 ticks.
    const double timer_ticks = 18.0 * seconds + std::nearbyint(seconds / 5.0);
    host_.wait_until(host_.now() + ticks_from_timer_ticks(timer_ticks), true);
}

void Random::seed_random(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t w3 = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
    const std::uint32_t w2 = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
    // The old low byte stays, so equal values can start different sequences.
    seed_ = (((w3 ^ w2) << 8) | (seed_ & 0xFF)) & 0xFFFFFF;
}

float Random::random_unit() {
    seed_ = static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(seed_) * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF);
    // A float holds 24 bits exactly, so the result stays below 1.
    return static_cast<float>(seed_) / 16777216.0f;
}

}  // namespace mustrina
