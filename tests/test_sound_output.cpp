// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the window's sound is made of, without SDL: the band-limited square wave, the pacing of
// the tempo delay and the sound clock that runs ahead of the audio stream.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/pacing.h"
#include "host/sound/sound_clock.h"
#include "host/sound/square_wave.h"
#include "platform/sound.h"

using namespace mustrina;

namespace {

// --- The square wave.

constexpr int kRate = 48000;
constexpr float kAmplitude = 0.25f;

std::vector<std::int16_t> render(const std::vector<SoundSpan>& spans, int samples,
                                 SquareWave* wave = nullptr) {
    SquareWave own(kRate, kAmplitude);
    SquareWave& w = wave ? *wave : own;
    std::deque<SoundSpan> queue(spans.begin(), spans.end());
    std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
    // In device-sized chunks, as the audio callback asks for them.
    for (int at = 0; at < samples; at += 512)
        w.render(out.data() + at, std::min(512, samples - at), queue);
    return out;
}

int first_sound(const std::vector<std::int16_t>& s, int from = 0) {
    for (int i = from; i < static_cast<int>(s.size()); ++i)
        if (s[static_cast<std::size_t>(i)] != 0) return i;
    return -1;
}

int last_sound(const std::vector<std::int16_t>& s) {
    for (int i = static_cast<int>(s.size()) - 1; i >= 0; --i)
        if (s[static_cast<std::size_t>(i)] != 0) return i;
    return -1;
}

int rising_crossings(const std::vector<std::int16_t>& s, int from, int to) {
    int n = 0;
    for (int i = from + 1; i < to; ++i)
        if (s[static_cast<std::size_t>(i - 1)] < 0 && s[static_cast<std::size_t>(i)] >= 0) ++n;
    return n;
}

TEST(SquareWave, ATonePlaysItsFrequencyForItsSpanAfterAFixedLag) {
    const std::vector<std::int16_t> s = render({{4800, 4800 + kRate / 4, 1000.0}}, kRate / 2);
    const int lag = SquareWave::kLag;
    const int start = first_sound(s);
    // The band-limited edge reaches a little ahead of its ramp; nothing sounds before that.
    EXPECT_GE(start, 4800 + lag - SquareWave::kHalfWidth);
    EXPECT_LE(start, 4800 + lag + 1);
    const int end = last_sound(s);
    EXPECT_GE(end, 4800 + kRate / 4 + lag);
    EXPECT_LE(end, 4800 + kRate / 4 + lag + 48 + SquareWave::kHalfWidth);
    EXPECT_EQ(rising_crossings(s, 4800 + lag + 100, 4800 + lag + 100 + kRate / 10), 100);
}

TEST(SquareWave, RampsInAndOutWithoutAStep) {
    SquareWave w(kRate, kAmplitude);
    const int ramp = w.ramp_samples();
    const std::vector<std::int16_t> s = render({{1000, 3000, 440.0}}, 5000, &w);
    const double full = 32767.0 * kAmplitude * 4 / M_PI;
    const int lag = SquareWave::kLag;
    for (int i = 0; i < ramp; ++i) {
        const double bound = full * (i + 1.0) / ramp + 1;
        EXPECT_LE(std::abs(s[static_cast<std::size_t>(1000 + lag + i)]), bound) << "start +" << i;
        EXPECT_LE(std::abs(s[static_cast<std::size_t>(3000 + lag + i)]),
                  full * (ramp - i) / ramp + 1)
            << "end +" << i;
    }
    for (std::size_t i = 3000 + lag + ramp; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
    // In between it stands at the square's level, with the band-limited step's overshoot of
    // 9 % of the jump.
    int peak = 0;
    for (int i = 1500; i < 2500; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[static_cast<std::size_t>(i)])));
    EXPECT_GT(peak, 32767.0 * kAmplitude);
    EXPECT_LT(peak, 32767.0 * kAmplitude * 1.2);
}

TEST(SquareWave, NotesThatFollowEachOtherJoinWithoutARampAndASilenceBreaksThem) {
    // 1000 Hz, 1500 Hz straight after, then a rest, then 1000 Hz again.
    const std::vector<std::int16_t> s = render(
        {{0, 2400, 1000.0}, {2400, 4800, 1500.0}, {4800, 7200, 0.0}, {7200, 9600, 1000.0}}, 12000);
    const int lag = SquareWave::kLag;
    auto peak = [&](int from, int to) {
        int p = 0;
        for (int i = from; i < to; ++i)
            p = std::max(p, std::abs(static_cast<int>(s[static_cast<std::size_t>(i) + lag])));
        return p;
    };
    const int level = peak(600, 1800);
    EXPECT_GT(peak(2300, 2500), level * 0.9);   // across the change of pitch
    EXPECT_EQ(peak(4800 + 100, 7200 - 30), 0);  // the rest is silent once the ramp is over
    EXPECT_GT(peak(7300, 9500), level * 0.9);
    EXPECT_EQ(rising_crossings(s, 2400 + lag + 10, 4800 + lag - 10),
              74);  // 1500 Hz in 2380 samples
}

// The strongest component that is not a harmonic of f, relative to the fundamental, in dB.
double worst_alias_db(const std::vector<std::int16_t>& s, double f) {
    const int n = 8192;
    const int from = 2000;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        // Blackman-Harris window: its side lobes lie far below what is measured.
        const double a = 2 * M_PI * i / (n - 1);
        const double w =
            0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        x[static_cast<std::size_t>(i)] = w * s[static_cast<std::size_t>(from + i)];
    }
    std::vector<double> power(n / 2);
    for (int k = 0; k < n / 2; ++k) {
        std::complex<double> sum = 0;
        const std::complex<double> step = std::polar(1.0, -2 * M_PI * k / n);
        std::complex<double> rot = 1;
        for (int i = 0; i < n; ++i) {
            sum += x[static_cast<std::size_t>(i)] * rot;
            rot *= step;
        }
        power[static_cast<std::size_t>(k)] = std::norm(sum);
    }
    const double bin = static_cast<double>(kRate) / n;
    auto near_harmonic = [&](int k) {
        for (int h = 1; h * f < kRate / 2.0; h += 2)
            if (std::abs(k * bin - h * f) < 6 * bin) return true;
        return false;
    };
    const double fundamental = power[static_cast<std::size_t>(std::lround(f / bin))];
    double worst = 0;
    for (int k = 3; k < n / 2; ++k)
        if (!near_harmonic(k)) worst = std::max(worst, power[static_cast<std::size_t>(k)]);
    return 10 * std::log10(worst / fundamental);
}

TEST(SquareWave, HighTonesDoNotAlias) {
    // A naive square of these tones folds its harmonics back at -14 to -17 dB.
    for (double f : {4186.0, 5274.0, 6681.0, 7040.0, 7902.0}) {
        const std::vector<std::int16_t> s = render({{0, kRate, f}}, 12000);
        EXPECT_LT(worst_alias_db(s, f), -80) << f << " Hz";
    }
}

TEST(SquareWave, TonesAboveHearingStaySilentAndEndedSpansLeaveTheQueue) {
    SquareWave w(kRate, kAmplitude);
    std::deque<SoundSpan> spans = {{0, 1000, 30000.0}, {1000, 2000, 0.0}};
    std::vector<std::int16_t> out(3000);
    w.render(out.data(), 3000, spans);
    EXPECT_EQ(first_sound(out), -1);
    EXPECT_TRUE(spans.empty());
    EXPECT_TRUE(w.quiet());
    EXPECT_EQ(w.position(), 3000);
}

// --- Pacing of the tempo delay.

// Passes with a given delay on a simulated clock whose sleeps wake `overshoot` late and whose
// passes each work `work`; the host's rule: sleep only a rest of at least half a millisecond.
std::int64_t passes_in_one_second(Ticks delay, Ticks work, Ticks overshoot) {
    PassSchedule schedule;
    Ticks now = 0;
    std::int64_t passes = 0;
    while (now < kTicksPerSecond) {
        now += work;
        const Ticks due = schedule.due(now, delay);
        if (due - now >= kTicksPerSecond / 2000) now = due + overshoot;
        schedule.resumed(now);
        ++passes;
    }
    return passes;
}

TEST(PassSchedule, PassesFollowTheDelayThoughSleepsWakeLate) {
    const Ticks step = 2913;      // 10 us
    const Ticks work = 3 * 291;   // 3 us
    const Ticks late = 60 * 291;  // 60 us, a typical timer slack
    for (int tempo : {2, 20, 100, 1000, 5555}) {
        const double expected = 1.0 * kTicksPerSecond / (tempo * step + work);
        EXPECT_NEAR(static_cast<double>(passes_in_one_second(tempo * step, work, late)), expected,
                    expected * 0.01 + 1)
            << "tempo " << tempo;
    }
}

TEST(PassSchedule, ALongPassIsNotMadeUpAndAStallStartsAfresh) {
    const Ticks d = 55 * kTicksPerSecond / 1000;
    PassSchedule s;
    EXPECT_EQ(s.due(0, d), d);
    s.resumed(d);
    // A click sweep of 30 ms inside the pass lengthens it, as on the PC.
    const Ticks click = 30 * kTicksPerSecond / 1000;
    EXPECT_EQ(s.due(d + click, d), 2 * d + click);
    // The window stalled for a second during the sleep: no burst of passes afterwards.
    const Ticks woke = 2 * d + click + kTicksPerSecond;
    s.resumed(woke);
    EXPECT_EQ(s.due(woke, d), woke + d);
    // A wake-up a little late is made up by the next pass.
    s.resumed(woke + d + 1000);
    EXPECT_EQ(s.due(woke + d + 1000, d), woke + 2 * d);
}

// --- The sound clock.

// A machine with an audio device, on a simulated clock: the device takes 512 samples at a time
// (every `chunk_every` host ticks, plus its own jitter), and every wait of the program wakes late
// by `late(n)` for the n-th wait. Waits on the sound clock follow the rule of the SDL host.
class StreamHost final : public Host {
public:
    static constexpr int kChunk = 512;
    static Ticks ticks_from_samples(std::int64_t s) { return s * (kTicksPerSecond / 12000) / 4; }
    static constexpr Ticks kMs = kTicksPerSecond / 1000;

    explicit StreamHost(double device_speed = 1.0)
        : chunk_every_(
              static_cast<Ticks>(static_cast<double>(ticks_from_samples(kChunk)) / device_speed)),
          next_chunk_(chunk_every_) {}

    std::function<Ticks(int)> late = [](int) { return Ticks{0}; };
    std::function<Ticks(int)> chunk_late = [](int) { return Ticks{0}; };

    StreamSoundClock clock{ticks_from_samples(kChunk), 40 * kMs};
    std::vector<TonePart> parts;
    // Each chunk the device took: its span on the sound clock and how far the queued sound
    // reached then.
    struct Chunk {
        Ticks from, to, queued;
    };
    std::vector<Chunk> chunks;
    // Each wait on the sound clock: its deadline and the host time it returned.
    std::vector<std::pair<Ticks, Ticks> > returns;

    void attach(KeyQueue&, const Screen&) override {}
    Ticks now() override { return now_; }
    std::int64_t time_of_day_hundredths() override { return 0; }
    void wait_for_device(int, short, std::chrono::milliseconds) override {}
    bool wait_until(Ticks deadline, bool) override {
        advance_to(std::max(now_, deadline) + late(waits_++));
        return false;
    }
    Ticks sound_now() override { return clock.read(stream(), queued_end() > played()); }
    void wait_sound_until(Ticks deadline) override {
        clock.wait_begins(stream(), deadline);
        for (;;) {
            const Ticks s = sound_now();
            if (s >= deadline) break;
            const Ticks wake = now_ + (deadline - s);
            wait_until(wake, false);
            clock.wait_woke(stream(), deadline, now_ - wake);
        }
        returns.emplace_back(deadline, now_);
    }
    void tone_queued(const TonePart& part) override {
        parts.push_back(part);
        clock.queued(part.end());
    }

    // Lets the device play out what is queued.
    void play_out() { advance_to(now_ + queued_end() - played() + 10 * chunk_every_); }

private:
    Ticks played() const { return ticks_from_samples(position_); }
    Ticks queued_end() const { return parts.empty() ? 0 : parts.back().end(); }
    Ticks stream() const { return played() + (now_ - chunk_at_); }
    void advance_to(Ticks t) {
        while (next_chunk_ <= t) {
            now_ = next_chunk_;
            chunks.push_back({played(), ticks_from_samples(position_ + kChunk), queued_end()});
            position_ += kChunk;
            chunk_at_ = now_;
            next_chunk_ = now_ + chunk_every_ + chunk_late(chunk_count_++);
        }
        now_ = t;
    }

    Ticks now_ = 0;
    Ticks chunk_every_;
    Ticks next_chunk_;
    Ticks chunk_at_ = 0;
    std::int64_t position_ = 0;
    int waits_ = 0;
    int chunk_count_ = 0;
};

// The rise and fall of an unknown key, in foreground mode: 33 tones of 10.3 ms back to back.
void sweep(StreamHost& host) {
    ToneGenerator gen(host);
    for (int f = 800; f <= 2000; f += 100) gen.play_tone(f, 0.2f);
    for (int f = 2000; f >= 100; f -= 100) gen.play_tone(f, 0.2f);
    host.play_out();
}

// Gaps between parts, on the sound clock.
std::vector<Ticks> gaps(const StreamHost& host) {
    std::vector<Ticks> out;
    for (std::size_t i = 1; i < host.parts.size(); ++i)
        if (host.parts[i].start != host.parts[i - 1].end())
            out.push_back(host.parts[i].start - host.parts[i - 1].end());
    return out;
}

// Chunks that the device took before the sound it needed had been queued.
int starved_chunks(const StreamHost& host) {
    const Ticks begin = host.parts.front().start, end = host.parts.back().end();
    int n = 0;
    for (const StreamHost::Chunk& c : host.chunks)
        if (c.to > begin && c.from < end && c.queued < std::min(c.to, end)) ++n;
    return n;
}

TEST(StreamSoundClock, OnTimeTheWaitsReturnOnTheHostClockAsTheSoundPlays) {
    // Wake-ups a little late, as timers are; a device that takes its chunks evenly.
    StreamHost host;
    host.late = [](int n) { return Ticks{(n % 3) * 30'000}; };  // up to 0.2 ms
    sweep(host);
    ASSERT_EQ(host.parts.size(), 33u);
    EXPECT_TRUE(gaps(host).empty());
    EXPECT_EQ(starved_chunks(host), 0);
    // Each wait returns at its deadline on the sound clock, which runs a fixed lead ahead: the
    // program waits exactly as long as without the lead.
    const Ticks offset = host.returns.front().first - host.returns.front().second;
    for (const auto& [deadline, returned] : host.returns) {
        EXPECT_LE(deadline - returned, offset + 1);
        EXPECT_GE(deadline - returned, offset - 70'000);  // the late wake-up, and no more
    }
    EXPECT_EQ(host.clock.lead(), host.clock.full_lead());
}

TEST(StreamSoundClock, LateWakeUpsAndDeviceJitterLeaveNoGapWithinTheReserve) {
    struct Case {
        const char* what;
        std::function<Ticks(int)> late;
        std::function<Ticks(int)> chunk_late;
        double device_speed;
    };
    const Ticks ms = StreamHost::kMs;
    const std::vector<Case> cases = {
        {"one stall of 35 ms", [=](int n) { return n == 12 ? 35 * ms : Ticks{0}; }, nullptr, 1.0},
        {"a stall of 20 ms every ten waits", [=](int n) { return n % 10 == 5 ? 20 * ms : ms / 10; },
         nullptr, 1.0},
        {"stalls of both threads", [=](int n) { return n % 7 == 3 ? 15 * ms : Ticks{0}; },
         [=](int n) { return n % 5 == 2 ? 12 * ms : Ticks{0}; }, 1.0},
        // SDL's disk driver sleeps 10 ms for a 10.7 ms chunk: the clock follows the device.
        {"a device 6 % fast", [=](int n) { return n % 9 == 4 ? 8 * ms : Ticks{0}; }, nullptr,
         1.066},
    };
    for (const Case& c : cases) {
        StreamHost host(c.device_speed);
        host.late = c.late;
        if (c.chunk_late) host.chunk_late = c.chunk_late;
        sweep(host);
        ASSERT_EQ(host.parts.size(), 33u) << c.what;
        EXPECT_TRUE(gaps(host).empty()) << c.what;
        EXPECT_EQ(starved_chunks(host), 0) << c.what;
    }
}

TEST(StreamSoundClock, AStallBeyondTheReserveLeavesOneGapAndTheRestWhole) {
    const Ticks ms = StreamHost::kMs;
    StreamHost host;
    host.late = [=](int n) { return n == 8 ? 80 * ms : Ticks{0}; };
    sweep(host);
    ASSERT_EQ(gaps(host).size(), 1u);
    // The device ran short only in the gap; the sound after it is whole, with its lead again.
    Ticks gap_begin = 0, gap_end = 0;
    for (std::size_t i = 1; i < host.parts.size(); ++i)
        if (host.parts[i].start != host.parts[i - 1].end()) {
            gap_begin = host.parts[i - 1].end();
            gap_end = host.parts[i].start;
        }
    const Ticks end = host.parts.back().end();
    for (const StreamHost::Chunk& c : host.chunks) {
        const bool in_gap = c.to > gap_begin && c.from < gap_end;
        if (c.from < end && !in_gap) {
            EXPECT_GE(c.queued, std::min(c.to, end)) << c.from;
        }
    }
    EXPECT_EQ(host.clock.lead(), host.clock.full_lead());
}

TEST(StreamSoundClock, TheClockNeverGoesBackAndIdleRestoresTheLead) {
    StreamSoundClock clock(1000, 4000);
    EXPECT_EQ(clock.read(0, false), 5000);
    clock.queued(6000);
    // Woke 3000 late with the clock past the queued sound: the lead gives it, down to 1000.
    clock.wait_woke(3000, 5500, 3000);
    EXPECT_EQ(clock.lead(), 2500);
    EXPECT_EQ(clock.read(3000, true), 5500);
    // The stream stepping back a little (a device slower than the host clock) does not.
    EXPECT_EQ(clock.read(2900, true), 5500);
    // Each wait takes back at most a quarter of its length.
    clock.wait_begins(3000, 9500);
    EXPECT_EQ(clock.lead(), 3500);
    // Lateness while queued sound remains is not taken.
    clock.queued(20000);
    clock.wait_woke(8000, 9500, 2000);
    EXPECT_EQ(clock.lead(), 3500);
    EXPECT_EQ(clock.read(8000, false), 13000);
}

// The device may ask for a whole buffer at any moment: however late the wake-ups, the clock
// stays that far ahead of the stream, and the lateness beyond what the lead can give is left.
TEST(StreamSoundClock, TheLeadNeverDropsBelowOneDeviceBuffer) {
    StreamSoundClock clock(1000, 4000);
    clock.read(0, true);
    Ticks stream = 0;
    for (int wake = 0; wake < 5; ++wake) {
        stream += 100;
        // Each wait woke 3000 late, with the queued sound long ended.
        const Ticks t = clock.read(stream, true);
        clock.wait_woke(stream, t - 3000, 3000);
        EXPECT_GE(clock.lead(), 1000) << "wake " << wake;
        EXPECT_GE(clock.read(stream, true) - stream, 1000) << "wake " << wake;
    }
    EXPECT_EQ(clock.lead(), 1000);
}

TEST(StreamSoundClock, AStallLongerThanTheReserveGivesOnlyTheReserve) {
    StreamSoundClock clock(1000, 4000);
    EXPECT_EQ(clock.read(0, true), 5000);
    // Woke 10000 late: the reserve of 4000 is all the lead can give.
    clock.wait_woke(0, -5000, 10000);
    EXPECT_EQ(clock.lead(), 1000);
    EXPECT_EQ(clock.read(0, true), 1000);
    // Another late wake finds nothing more to give: the clock stands where it is.
    clock.wait_woke(0, 0, 500);
    EXPECT_EQ(clock.read(0, true), 1000);
}

}  // namespace
