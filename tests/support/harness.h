// Whole-program runs for the tests: the program on the headless host, with its tones recorded
// and probes that look at the screen and the state at given moments of virtual time.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "run/replay.h"
#include "platform/clock.h"

namespace mustrina::test_support {

inline Ticks seconds(double s) { return static_cast<Ticks>(std::llround(s * kTicksPerSecond)); }

// One pass at the start tempo 5555: 55.55 ms of delay.
inline constexpr Ticks kDefaultPass = 5555 * kTicksPerTempoStep;

using Pixels = std::vector<std::uint8_t>;

inline Pixels copy_screen(const Screen& s) { return Pixels(s.pixels(), s.pixels() + kScreenPixels); }

// The pixels of a rectangle, row by row.
inline Pixels copy_rect(const Screen& s, int x1, int y1, int x2, int y2) {
    Pixels out;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) out.push_back(s.pixel(x, y));
    return out;
}

inline int count_differences(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

struct ProgramRun {
    explicit ProgramRun(ReplayOptions options = quiet()) : replay(options) {
        replay.host.on_tone = [this](const TonePart& p) { tones.push_back(p); };
    }
    static ReplayOptions quiet() {
        ReplayOptions o;
        o.program.intro = false;
        return o;
    }
    ProgramState& state() { return replay.program.state(); }
    Screen& screen() { return replay.machine.screen; }
    int count_tones(int frequency) const {
        int n = 0;
        for (const TonePart& p : tones) n += p.frequency == frequency;
        return n;
    }

    Replay replay;
    std::vector<TonePart> tones;
};

}  // namespace mustrina::test_support
