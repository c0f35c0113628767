// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/tone_stream.h"

#include <algorithm>

namespace mustrina {

// Parts arrive in host ticks and are kept as sample spans counted from origin_: queue appends at
// the back, stop trims from the back, and rendering drops finished spans from the front.
ToneStream::ToneStream(int sample_rate, float volume, Ticks origin)
    : rate_(sample_rate), origin_(origin), wave_(sample_rate, volume) {}

std::int64_t ToneStream::sample_at(Ticks t) const {
    // Half the divisor is added so the division rounds to nearest from origin_ onwards; 128 bits
    // keep the product from overflowing.
    return static_cast<std::int64_t>(
        (static_cast<__int128>(t - origin_) * rate_ + kTicksPerSecond / 2) / kTicksPerSecond);
}

Ticks ToneStream::position_time() const {
    return origin_ +
           static_cast<Ticks>(static_cast<__int128>(wave_.position()) * kTicksPerSecond / rate_);
}

void ToneStream::queue(const TonePart& part) {
    SoundSpan span;
    span.start = sample_at(part.start);
    // Converting the absolute end, not a length, makes adjoining parts share a boundary sample, so
    // rounding errors never add up.
    span.end = sample_at(part.end());
    span.frequency = tone_generator_pitch(part.frequency);
    spans_.push_back(span);
}

void ToneStream::stop(Ticks at) {
    const std::int64_t s = sample_at(at);
    while (!spans_.empty() && spans_.back().start >= s) spans_.pop_back();
    // With s = 100, a span 40..120 becomes 40..100; one ending earlier is unchanged.
    for (SoundSpan& span : spans_) span.end = std::min(span.end, s);
}

}  // namespace mustrina
