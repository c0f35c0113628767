// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The tone generator's voice as audio samples: a square wave whose steps are band-limited (each
// edge is a windowed-sinc step placed at its exact fractional time, so high tones do not alias),
// with short linear ramps where sound starts and stops so that notes do not click. Keeps the
// oscillator's phase, the ramp and the tails of edges not yet written out.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace mustrina {

// One part of the stream, in samples: a square wave of `frequency` Hz (0 for silence) from
// sample `start` up to, not including, sample `end`.
struct SoundSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    double frequency = 0;
};

// The pitch the PC's tone generator really plays for `frequency` Hz: its input clock divided by
// a whole number. 0 (silence) stays 0.
inline double tone_generator_pitch(int frequency) {
    constexpr double kPitClock = 1193180.0;
    return frequency > 0 ? kPitClock / static_cast<double>(static_cast<int>(kPitClock) / frequency)
                         : 0;
}

class SquareWave {
public:
    // Half the width of an edge, in samples; the output lags the spans by kLag samples.
    static constexpr int kHalfWidth = 24;
    static constexpr int kLag = kHalfWidth - 1;

    // `amplitude` is the square's level as a fraction of full scale; the band-limited wave
    // overshoots it by up to 4/pi for tones whose harmonics lie above the audible band.
    SquareWave(int sample_rate, float amplitude);

    // The next n samples of the stream from the spans, which are in order and do not overlap.
    // Spans that have ended are removed from the front.
    void render(std::int16_t* out, int n, std::deque<SoundSpan>& spans);

    // The stream position of the next sample to be generated (the spans' clock).
    std::int64_t position() const { return position_; }
    // Nothing sounds and no edge is still being written out.
    bool quiet() const { return envelope_ == 0 && !ringing_; }

    int ramp_samples() const { return ramp_; }

private:
    void add_edge(double at, double delta);

    int rate_;
    float amplitude_;
    int ramp_;
    std::int64_t position_ = 0;  // the sample being generated
    double phase_ = 0;           // 0..1, high in the first half
    double level_ = 1;
    double frequency_ = 0;  // the last sounding frequency; the ramp down keeps it
    double envelope_ = 0;
    int ringing_ = 0;                 // samples until the last edge's tail has been written out
    static constexpr int kRing = 64;  // power of two, more than twice kHalfWidth
    std::array<double, kRing> wave_{};
    std::array<double, kRing> gain_{};
};

}  // namespace mustrina
