// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The tone generator's parts as a stream of samples, for every host that plays them: each part
// queued as a span of the band-limited square wave at the pitch the PC really plays, a stop that
// cuts what is queued, and the stream's position on the host clock. Keeps the wave and the spans;
// a host that renders from another thread holds its own lock around it.
#pragma once

#include <cstdint>
#include <deque>

#include "host/sound/square_wave.h"
#include "platform/host.h"

namespace mustrina {

class ToneStream {
public:
    // Sample 0 of the stream is at `origin` on the host clock.
    ToneStream(int sample_rate, float volume, Ticks origin = 0);

    // The stream sample nearest to host time `t`.
    std::int64_t sample_at(Ticks t) const;
    // Host time of the stream's next sample (rounded down).
    Ticks position_time() const;

    void queue(const TonePart& part);
    // Parts that begin at `at` or later are dropped, the one sounding then ends there.
    void stop(Ticks at);

    // The next n samples.
    void render(std::int16_t* out, int n) { wave_.render(out, n, spans_); }
    std::int64_t position() const { return wave_.position(); }
    int ramp_samples() const { return wave_.ramp_samples(); }
    // Parts are queued that have not been rendered to their end.
    bool queued() const { return !spans_.empty(); }
    // The sample at which the last queued part ends; only while queued().
    std::int64_t queued_end() const { return spans_.back().end; }
    // Nothing queued, nothing sounding, no edge still being written out.
    bool quiet() const { return spans_.empty() && wave_.quiet(); }

private:
    int rate_;
    Ticks origin_;
    SquareWave wave_;
    std::deque<SoundSpan> spans_;
};

}  // namespace mustrina
