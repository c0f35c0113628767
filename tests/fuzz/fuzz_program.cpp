// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary key sequences, with arbitrary waits between them, to the whole program on the
// headless host, printing to a printer in memory that fails now and then. After every key what
// must always hold is checked; shots and states are taken and long waits made in between. The
// busy virtual time of one input is bounded (waiting for a key alone costs nothing), so a program
// that stops moving is a finding (a hang), not a slow input.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/files/image_files.h"
#include "host/printers/printer_devices.h"
#include "pattern/state_json.h"
#include "run/replay.h"

using namespace mustrina;

namespace {

#define check(ok) fuzz_check(ok)

bool switch_value(float v) { return v == 0 || v == 1; }

void check_invariants(const ProgramState& st) {
    check(st.param_x >= 1 && st.param_x <= 40);
    check(st.param_y >= 1 && st.param_y <= 40);
    check(st.param_h >= 0 && st.param_h <= 20);
    check(st.param_b >= 5 && st.param_b <= 22);
    check(st.param_s >= 1 && st.param_s <= 22);
    check(st.colour_i >= 0 && st.colour_i <= 15);
    check((st.colour_a >= 1 && st.colour_a <= 15));
    check(st.tile_text.size() <= 12);
    check(st.tempo >= 2 && st.tempo <= 6666);
    check(switch_value(st.click_on) && switch_value(st.mirror_on) && switch_value(st.menu_hidden) &&
          switch_value(st.colour_off));
    // The ball's range: within the walls for the smallest H. (While the dialog waits for a key,
    // H may already be the new value and the ball still where the old pattern left it.)
    check(st.ball_x >= 0 && st.ball_x <= 595);
    check(st.ball_y >= 0 && st.ball_y <= 338);
}

// The keys the fuzzer chooses from: every key the program tells apart, and bytes and
// extended keys of every kind.
KeyString key_from(std::uint8_t a, std::uint8_t b) {
    static const char* const named[] = {"\x1b", "\b", "\r", " ", "M", "m", "D", "F", "P",  "K",
                                        "T",    "I",  "S",  "s", "1", "2", "0", "9", "\t", "\x0b"};
    switch (a % 4) {
        case 0:
            return named[b % (sizeof named / sizeof *named)];
        case 1:
            return KeyString(1, static_cast<char>(b));
        case 2:
            return extended_key(b);
        default:
            return extended_key(b % 3 == 0 ? 59 : b % 3 == 1 ? 72 : 80);
    }
}

// Watches the help and info panels: a panel opened between passes must leave the screen as it
// found it. The screen is taken when F1 or I is typed during the tempo delay with nothing typed
// ahead (the next look at the keyboard opens the panel); once the panel has waited for its key
// and the next pass has run, that pass's stamps are taken off again and the rest must be equal.
class PanelWatch {
public:
    void before_key(Replay& r, const KeyString& key) {
        const HeadlessHost::Waiting w = r.host.waiting();
        if (phase_ == Phase::Armed && w == HeadlessHost::Waiting::Key) {
            // The panel waits for its key, and this key closes it: the panel puts the screen back
            // at once, and the next pass stamps and waits its delay, in which the look falls.
            phase_ = Phase::Closing;
            r.host.schedule(r.host.now() + 1, [this, &r] {
                if (phase_ == Phase::Closing && r.host.waiting() == HeadlessHost::Waiting::Delay)
                    compare(r);
                phase_ = Phase::Idle;
            });
            return;
        }
        if (phase_ == Phase::Armed && w == HeadlessHost::Waiting::Delay) phase_ = Phase::Idle;
        const bool opens = key == extended_key(59) || key == "I" || key == "i";
        if (phase_ == Phase::Idle && opens && w == HeadlessHost::Waiting::Delay &&
            r.machine.keys.empty()) {
            const Screen& s = r.machine.screen;
            before_.assign(s.pixels(), s.pixels() + kScreenPixels);
            passes_ = r.program.state().passes;
            resumes_ = r.program.loop_resumes();
            phase_ = Phase::Armed;
        }
    }

private:
    enum class Phase { Idle, Armed, Closing };

    void compare(Replay& r) {
        const ProgramState& st = r.program.state();
        if (st.passes != passes_ + 1 || r.program.loop_resumes() != resumes_) return;
        std::vector<std::uint8_t> now(r.machine.screen.pixels(),
                                      r.machine.screen.pixels() + kScreenPixels);
        const RectImage& sprite = st.ball_sprite.image();
        auto unstamp = [&](int x, int y) {
            for (int j = 0; j < sprite.h; ++j)
                for (int i = 0; i < sprite.w; ++i)
                    now[(y + j) * kScreenWidth + x + i] ^= sprite.pixels[j * sprite.w + i];
        };
        unstamp(static_cast<int>(st.ball_x), static_cast<int>(st.ball_y));
        if (st.mirror_on == 1)
            unstamp(static_cast<int>(639 - st.ball_x - 2 * st.param_b),
                    static_cast<int>(st.ball_y));
        check(now == before_);
    }

    Phase phase_ = Phase::Idle;
    std::vector<std::uint8_t> before_;
    std::int64_t passes_ = 0, resumes_ = 0;
};

// Besides keys, the input can ask for a shot (PNG or raw), the state, or a long wait: key bytes
// from 0xF8 up, which are otherwise rare.
enum class Extra { None, ShotPng, ShotRaw, State, LongWait };

Extra extra_from(std::uint8_t a) {
    if (a < 0xF8) return Extra::None;
    static const Extra extras[] = {Extra::ShotPng, Extra::ShotRaw, Extra::State, Extra::LongWait};
    return extras[(a - 0xF8) / 2];
}

void take_shot(Replay& r, Extra kind) {
    const std::filesystem::path dir = fuzz::output_dir();
    const Screen& screen = r.machine.screen;
    if (kind == Extra::ShotPng) {
        write_png((dir / "shot.png").string(), screen.pixels(), kScreenWidth, kScreenHeight);
        // And a picture that a signal cuts short: it leaves nothing behind.
        fuzz::interrupt_an_output(
            "cut.png", {reinterpret_cast<const char*>(screen.pixels()), kScreenPixels / 7});
        return;
    }
    if (kind == Extra::ShotRaw) {
        const std::string path = (dir / "shot.raw").string();
        write_raw(path, screen.pixels(), kScreenWidth, kScreenHeight);
        struct stat st {};
        check(::stat(path.c_str(), &st) == 0 && st.st_size == kScreenPixels);
        return;
    }
    const std::string json = state_json(r.program.state());
    check(json.size() > 2 && json.front() == '{' && json.back() == '\n');
    write_output((dir / "state.json").string(), json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A printer that takes everything, failing once (numbers 24, 25, 27, 57, 68 in turn) at a
    // byte that the first input byte chooses, so that printouts and their retries both run.
    auto memory = std::make_unique<fuzz::MemoryPrinter>();
    static const int kFaults[] = {24, 25, 27, 57, 68};
    std::vector<PrinterFault> faults;
    if (size > 0) faults.push_back({kFaults[data[0] % 5], data[0] * 53 % 4500});
    auto printer = std::make_unique<FaultyPrinter>(*memory, faults);

    ReplayOptions options;
    options.time_of_day_hundredths = size > 0 ? data[0] * 33797 % 8640000 : 0;
    options.printer = printer.get();
    auto replay = std::make_unique<Replay>(options);
    auto watch = std::make_unique<PanelWatch>();
    // Half a minute of busy virtual time: at the fastest tempo that is a million and a half
    // passes, so every input ends in moments, and one that does not is a hang.
    auto budget = std::make_unique<fuzz::BusyBudget>(*replay, 30 * kTicksPerSecond);
    Ticks t = 0;
    // Three bytes a step: the key's two bytes (or an extra) and the wait before the next step,
    // 0..2.5 s, or for a long wait up to 100,000,000 s in steps of 400,000 s.
    for (std::size_t i = 1; i + 2 < size; i += 3) {
        const Extra extra = extra_from(data[i]);
        const Ticks wait = extra == Extra::LongWait
                               ? static_cast<Ticks>(data[i + 1]) * 400'000 * kTicksPerSecond
                               : static_cast<Ticks>(data[i + 2]) * kTicksPerSecond / 100;
        if (t + wait > kMaxScriptTime - kTicksPerSecond) break;
        if (extra == Extra::None) {
            const KeyString key = key_from(data[i], data[i + 1]);
            replay->at(t, [&replay, &watch, &budget, key] {
                budget->arm();
                watch->before_key(*replay, key);
                // Between passes and while a key is awaited the state is whole; while the dialog's
                // beep sounds, a value just typed may still wait for its clamp.
                if (replay->host.waiting() != HeadlessHost::Waiting::Other)
                    check_invariants(replay->program.state());
                replay->host.type_key(key);
            });
        } else if (extra != Extra::LongWait) {
            replay->at(t, [&replay, &budget, extra] {
                budget->arm();
                take_shot(*replay, extra);
            });
        }
        t += wait;
    }
    replay->at(t, [&replay] {
        if (replay->host.waiting() != HeadlessHost::Waiting::Other)
            check_invariants(replay->program.state());
    });
    replay->host.end_at(t + kTicksPerSecond);
    budget->arm();
    try {
        replay->program.run();
    } catch (const RunEnded&) {
    }
    return 0;
}
