// Arbitrary key sequences, with arbitrary waits between them, to the whole program on the
// headless host. After every key what must always hold is checked; the virtual time of one input
// is bounded, so a program that stops moving is a finding (a hang), not a slow input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "run/replay.h"

using namespace mustrina;

namespace {

// A broken invariant says which one before it stops.
#define check(ok)                                                        \
    do {                                                                 \
        if (!(ok)) {                                                     \
            std::fprintf(stderr, "invariant broken: %s\n", #ok);        \
            __builtin_trap();                                            \
        }                                                                \
    } while (0)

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
    static const char* const named[] = {"\x1b", "\b", "\r", " ", "M", "m", "D", "F", "P", "K",
                                        "T", "I", "S", "s", "1", "2", "0", "9", "\t", "\x0b"};
    switch (a % 4) {
        case 0: return named[b % (sizeof named / sizeof *named)];
        case 1: return KeyString(1, static_cast<char>(b));
        case 2: return extended_key(b);
        default: return extended_key(b % 3 == 0 ? 59 : b % 3 == 1 ? 72 : 80);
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
        if (st.mirror_on == 1) unstamp(static_cast<int>(639 - st.ball_x - 2 * st.param_b),
                                       static_cast<int>(st.ball_y));
        check(now == before_);
    }

    Phase phase_ = Phase::Idle;
    std::vector<std::uint8_t> before_;
    std::int64_t passes_ = 0, resumes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReplayOptions options;
    options.time_of_day_hundredths = size > 0 ? data[0] * 33797 % 8640000 : 0;
    auto replay = std::make_unique<Replay>(options);
    auto watch = std::make_unique<PanelWatch>();
    Ticks t = 0;
    // Three bytes a key: the key's two bytes and the wait before the next one (0..2.5 s).
    // At most half a minute of virtual time: at the fastest tempo that is a million and a half
    // passes, so every input ends in moments, and one that does not is a hang.
    const Ticks kLimit = 30 * kTicksPerSecond;
    for (std::size_t i = 1; i + 2 < size && t <= kLimit; i += 3) {
        const KeyString key = key_from(data[i], data[i + 1]);
        replay->at(t, [&replay, &watch, key] {
            watch->before_key(*replay, key);
            // Between passes and while a key is awaited the state is whole; while the dialog's
            // beep sounds, a value just typed may still wait for its clamp.
            if (replay->host.waiting() != HeadlessHost::Waiting::Other)
                check_invariants(replay->program.state());
            replay->host.type_key(key);
        });
        t += static_cast<Ticks>(data[i + 2]) * kTicksPerSecond / 100;
    }
    replay->at(t, [&replay] {
        if (replay->host.waiting() != HeadlessHost::Waiting::Other)
            check_invariants(replay->program.state());
    });
    replay->host.end_at(t + kTicksPerSecond);
    try {
        replay->program.run();
    } catch (const RunEnded&) {
    }
    return 0;
}
