// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/square_wave.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mustrina {

namespace {

constexpr int kOversampling = 256;  // table points per sample
// The step's low-pass: cut-off at 0.42 of the sample rate (20.2 kHz at 48 kHz) with a Kaiser
// window whose stop band begins below half the sample rate, so that nothing folds back.
constexpr double kCutoff = 0.42;
constexpr double kKaiserBeta = 8.6;
// Tones this close to half the sample rate cannot be drawn without folding; they are above
// hearing anyway and stay silent.
constexpr double kHighestFrequency = 0.45;

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The band-limited unit step at offsets -K..K samples from the edge: the running integral of
// a windowed sinc, scaled so that it ends at exactly 1.
const std::vector<double>& step_table() {
    static const std::vector<double> table = [] {
        constexpr int K = SquareWave::kHalfWidth;
        const int points = 2 * K * kOversampling + 1;
        std::vector<double> impulse(static_cast<std::size_t>(points));
        const double pi = std::acos(-1.0);
        for (int i = 0; i < points; ++i) {
            const double u = -K + static_cast<double>(i) / kOversampling;
            const double x = 2 * kCutoff * u;
            const double sinc = x == 0 ? 1 : std::sin(pi * x) / (pi * x);
            const double r = u / K;
            const double window = bessel_i0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) /
                                  bessel_i0(kKaiserBeta);
            impulse[static_cast<std::size_t>(i)] = sinc * window;
        }
        std::vector<double> step(static_cast<std::size_t>(points));
        double sum = 0;
        step[0] = 0;
        for (int i = 1; i < points; ++i) {
            sum += 0.5 * (impulse[static_cast<std::size_t>(i - 1)] +
                          impulse[static_cast<std::size_t>(i)]);
            step[static_cast<std::size_t>(i)] = sum;
        }
        for (double& s : step) s /= sum;
        return step;
    }();
    return table;
}

double band_limited_step(double d) {
    const std::vector<double>& table = step_table();
    const double pos = (d + SquareWave::kHalfWidth) * kOversampling;
    if (pos <= 0) return 0;
    const std::size_t i = static_cast<std::size_t>(pos);
    if (i + 1 >= table.size()) return 1;
    const double frac = pos - static_cast<double>(i);
    return table[i] + (table[i + 1] - table[i]) * frac;
}

}  // namespace

SquareWave::SquareWave(int sample_rate, float amplitude)
    : rate_(sample_rate), amplitude_(amplitude), ramp_(std::max(1, sample_rate / 1000)) {
    step_table();
}

void SquareWave::add_edge(double at, double delta) {
    // The ideal step is in the wave as the level change; what is added here is the difference
    // between the band-limited step and the ideal one, which vanishes beyond kHalfWidth.
    const auto first = static_cast<std::int64_t>(std::floor(at)) - kHalfWidth + 1;
    const auto last = static_cast<std::int64_t>(std::ceil(at)) + kHalfWidth - 1;
    for (std::int64_t x = first; x <= last; ++x) {
        const double d = static_cast<double>(x) - at;
        const double ideal = d >= 0 ? 1 : 0;
        wave_[static_cast<std::size_t>(x) & (kRing - 1)] += delta * (band_limited_step(d) - ideal);
    }
    ringing_ = 2 * kHalfWidth + 1;
}

void SquareWave::render(std::int16_t* out, int n, std::deque<SoundSpan>& spans) {
    const double ramp_step = 1.0 / ramp_;
    const double scale = 32767.0 * amplitude_;
    for (int i = 0; i < n; ++i) {
        const std::int64_t j = position_;
        while (!spans.empty() && spans.front().end <= j) spans.pop_front();
        double f = 0;
        if (!spans.empty() && spans.front().start <= j) f = spans.front().frequency;
        const bool on = f > 0 && f < kHighestFrequency * rate_;
        if (on) frequency_ = f;
        envelope_ =
            on ? std::min(1.0, envelope_ + ramp_step) : std::max(0.0, envelope_ - ramp_step);

        const std::size_t at = static_cast<std::size_t>(j) & (kRing - 1);
        wave_[at] += level_;
        gain_[at] = envelope_;

        // The oscillator runs while anything can be heard; in silence its phase waits, so the
        // next note starts where the wave stood, under a ramp, without a step.
        if (envelope_ > 0 && frequency_ > 0) {
            const double dt = frequency_ / rate_;
            double remaining = 1.0;
            for (;;) {
                const double edge = phase_ < 0.5 ? 0.5 : 1.0;
                const double need = (edge - phase_) / dt;
                if (need > remaining) {
                    phase_ += remaining * dt;
                    break;
                }
                remaining -= need;
                const double when = static_cast<double>(j) + (1.0 - remaining);
                if (edge == 0.5) {
                    add_edge(when, -2);
                    level_ = -1;
                    phase_ = 0.5;
                } else {
                    add_edge(when, 2);
                    level_ = 1;
                    phase_ = 0;
                }
            }
        }

        const std::size_t o = static_cast<std::size_t>(j - kLag) & (kRing - 1);
        const double v = wave_[o] * gain_[o] * scale;
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
        wave_[o] = 0;
        gain_[o] = 0;
        if (ringing_ > 0) --ringing_;
        ++position_;
    }
}

}  // namespace mustrina
