// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/screen.h"

// The page's side of the host (web/library_web_host.js).
extern "C" {
// Gives the page its thread for `ms` milliseconds; with wake_on_key a key press ends it early.
void web_host_sleep(double ms, int wake_on_key);
// The screen has changed: the page draws these 307,200 colour indices at its next frame.
void web_host_frame(const std::uint8_t* pixels);
double web_host_time_of_day();
// The audio clock in seconds: the context time of the sample being heard.
double web_host_audio_time();
void web_host_audio_push(const std::int16_t* samples, int count, double first_sample);
void web_host_print(const char* bytes, int count);
}

namespace mustrina {

namespace {

constexpr Ticks kMillisecond = kTicksPerSecond / 1000;
// A rest of the tempo delay shorter than this is not slept: the browser's timers are not that
// fine, so the pass runs early and the schedule gives the time back on a later pass.
constexpr Ticks kMinSleep = 2 * kMillisecond;
// Less work than this in a pass is the host's own, not the program's: the browser's clock moves
// in steps of up to 100 us, so a pass of a microsecond now and then reads as 100 us of work.
constexpr Ticks kHostWork = kMillisecond;
// A yield that lasts until the page has drawn its next frame (web_host_sleep's negative time).
constexpr double kUntilFrame = -1;
// The program never keeps the page's thread longer than this, however much it has to catch up.
constexpr Ticks kMaxRun = 8 * kMillisecond;
// Waits end at least this often, so that a wait with no time limit never overflows a timer.
constexpr Ticks kMaxSleep = 1000 * kMillisecond;
// While sound plays, the stream is topped up this often; the page makes each part of it 40 ms
// before it is played, which leaves room for a late timer.
constexpr Ticks kAudioPump = 10 * kMillisecond;
// How long the stream waits at the end of the queued sound for a tone that follows; less than
// the time by which the page makes the stream ahead of playing it (40 ms), so nothing of it is
// late.
constexpr Ticks kQueueGrace = 20 * kMillisecond;
// The browser's timers fire a millisecond or more late. A wait for the tone generator sleeps
// until this much before its time and yields from then on: the next tone then follows the
// last without a gap, as on the PC.
constexpr Ticks kTimerSlack = 3 * kMillisecond;
constexpr int kAudioChunk = 4096;
// The band-limited square overshoots its level by up to 4/pi; 20 % as the window program's
// default volume.
constexpr float kVolume = 0.75f * 0.20f;

WebHost* g_current = nullptr;

double ms_from_ticks(Ticks t) { return static_cast<double>(t) / static_cast<double>(kMillisecond); }

}  // namespace

WebHost::WebHost() : start_ms_(emscripten_get_now()) { g_current = this; }

WebHost::~WebHost() {
    if (g_current == this) g_current = nullptr;
}

WebHost* WebHost::current() { return g_current; }

void WebHost::attach(KeyQueue& keys, const Screen& screen) {
    keys_ = &keys;
    screen_ = &screen;
}

Ticks WebHost::now() {
    return static_cast<Ticks>(std::llround((emscripten_get_now() - start_ms_) * kMillisecond));
}

std::int64_t WebHost::time_of_day_hundredths() {
    return static_cast<std::int64_t>(web_host_time_of_day()) % (24 * 360000);
}

// --- Waiting.

void WebHost::yield(double ms, bool wake_on_key) {
    key_since_yield_ = false;
    offer_frame();
    pump_audio();
    if (on_yield) on_yield();
    web_host_sleep(ms, wake_on_key ? 1 : 0);
    last_yield_ = now();
    pump_audio();
}

void WebHost::yield_if_running_long() {
    if (now() - last_yield_ >= kMaxRun) yield(0, false);
}

bool WebHost::wait_until(Ticks deadline, bool wake_on_key) {
    pressed_ = false;
    waiting_for_key_ = wake_on_key;
    for (;;) {
        if (wake_on_key && pressed_) break;
        // The tempo delay ends early for a key or a pattern to start: the pass's look at the
        // keyboard comes at once, the same pass as after the whole delay, and the schedule of
        // the passes after it stays as it was.
        if (in_delay_ && (pressed_ || between_wanted_)) break;
        const Ticks t = now();
        if (t >= deadline) {
            yield_if_running_long();
            break;
        }
        Ticks until = std::min(deadline, t + kMaxSleep);
        if (sound_busy()) until = std::min(until, t + kAudioPump);
        yield(ms_from_ticks(until - t), wake_on_key || in_delay_);
    }
    waiting_for_key_ = false;
    return wake_on_key && pressed_;
}

void WebHost::delay(Ticks length) {
    const Ticks t = now();
    // The schedule adds the time that the pass worked to its delay, as a click's tones lengthen
    // a pass on the PC. What a pass without a wait takes here is the host's own overhead (about
    // a microsecond, against the 20 us of a pass at tempo 2), and is not added.
    const Ticks worked = t - resumed_at_;
    const Ticks due = schedule_.due(worked < kHostWork ? resumed_at_ : t, length);
    // The clock is read once a pass where it can be: at tempo 2 a pass is 20 us, and every
    // reading of the browser's clock is work that the schedule adds to the pass.
    Ticks resumed = t;
    in_delay_ = true;
    if (key_taken()) {
        // The program has just acted on a key: its effect is shown at the coming frame, not
        // after the rest of a run of passes.
        yield(kUntilFrame, false);
        if (due - now() >= kMinSleep) wait_until(due, false);
        resumed = now();
    } else if (due - t >= kMinSleep) {
        wait_until(due, false);
        resumed = now();
    } else if (t - last_yield_ >= kMaxRun) {
        yield(0, false);
        resumed = now();
    }
    in_delay_ = false;
    if (between_wanted_) {
        between_wanted_ = false;
        if (between_passes) between_passes();
        // A new pattern keeps to its own tempo from now on, not to the old one's schedule.
        schedule_ = PassSchedule{};
        resumed = now();
    }
    resumed_at_ = resumed;
    schedule_.resumed(resumed);
}

// --- Keys.

void WebHost::queue_key(const KeyString& key) {
    if (key.empty()) return;
    if (keys_) keys_->push(key);  // beyond the queue's capacity the key is lost, as on the PC
    pressed_ = true;
    key_since_yield_ = true;
}

bool WebHost::key_taken() const { return key_since_yield_ && keys_ && keys_->empty(); }

WebKeyResult WebHost::key_down(std::string_view code, std::string_view key, WebKeyModifiers mods,
                               bool repeat) {
    WebKeyResult r = translator_.key_down(code, key, mods, repeat);
    if (r.press) pressed_ = true;
    queue_key(r.key);
    return r;
}

bool WebHost::key_up(std::string_view code) {
    const KeyString key = translator_.key_up(code);
    queue_key(key);
    return !key.empty();
}

// --- Frames.

void WebHost::offer_frame() {
    if (!screen_ || screen_->generation() == offered_generation_) return;
    offered_generation_ = screen_->generation();
    web_host_frame(screen_->pixels());
}

void WebHost::finish() {
    offer_frame();
    if (!wave_) return;
    pump_audio();
    // The ramp of a sound that was cut off still has to reach the speaker.
    samples_.resize(2 * static_cast<std::size_t>(wave_->ramp_samples() + SquareWave::kLag));
    const double first = static_cast<double>(wave_->position());
    wave_->render(samples_.data(), static_cast<int>(samples_.size()));
    web_host_audio_push(samples_.data(), static_cast<int>(samples_.size()), first);
}

// --- Sound.

void WebHost::audio_started(int sample_rate, double audio_time) {
    if (wave_ || sample_rate <= 0) return;
    const Ticks origin = sound_now();
    rate_ = sample_rate;
    audio_origin_ = audio_time;
    wave_ = std::make_unique<ToneStream>(sample_rate, kVolume, origin);
    pumped_at_ = now();
}

bool WebHost::sound_busy() const { return wave_ && !wave_->quiet(); }

void WebHost::pump_audio() {
    if (!wave_) return;
    // The stream runs as far as the audio clock has come; the page plays it a little later.
    auto target = static_cast<std::int64_t>((web_host_audio_time() - audio_origin_) * rate_);
    // A program that waits for its tone to end may wake late to queue the next one: the stream
    // waits for it a little at the end of what is queued instead of running on into a gap.
    if (wave_->queued()) {
        const std::int64_t grace = rate_ * kQueueGrace / kTicksPerSecond;
        target = std::min(target, std::max(wave_->queued_end(), target - grace));
    }
    while (wave_->position() < target) {
        const auto n =
            static_cast<int>(std::min<std::int64_t>(kAudioChunk, target - wave_->position()));
        samples_.resize(static_cast<std::size_t>(n));
        const double first = static_cast<double>(wave_->position());
        wave_->render(samples_.data(), n);
        web_host_audio_push(samples_.data(), n, first);
    }
    pumped_at_ = now();
}

Ticks WebHost::sound_now() {
    Ticks t = now();
    if (wave_) {
        // Everything up to the stream position has been handed to the page; between renderings
        // the clock runs on with the host clock, and it never goes back.
        t = wave_->position_time() + std::max<Ticks>(0, now() - pumped_at_);
    }
    t = std::max(t, last_sound_now_);
    last_sound_now_ = t;
    return t;
}

void WebHost::wait_sound_until(Ticks sound_deadline) {
    for (;;) {
        const Ticks s = sound_now();
        if (s >= sound_deadline) return;
        if (sound_deadline - s > kTimerSlack)
            wait_until(now() + (sound_deadline - s) - kTimerSlack, false);
        else
            yield(0, false);
    }
}

void WebHost::tone_queued(const TonePart& part) {
    if (on_tone) on_tone(part);
    if (wave_) wave_->queue(part);
}

void WebHost::sound_stopped(Ticks at) {
    if (wave_) wave_->stop(at);
}

void WebPrinter::send(std::string_view bytes) {
    web_host_print(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace mustrina

// --- The page's events, delivered while the program waits.

namespace {

mustrina::WebKeyModifiers modifiers(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

}  // namespace

extern "C" {

// Modifier bits: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGraph. Result bits: 1 a key press, 2 a key was
// queued, 4 the screenshot key, 8 the full-screen key.
EMSCRIPTEN_KEEPALIVE int web_key_down(const char* code, const char* key, int mods, int repeat) {
    mustrina::WebHost* host = mustrina::WebHost::current();
    if (!host) return 0;
    const mustrina::WebKeyResult r = host->key_down(code, key, modifiers(mods), repeat != 0);
    using Shortcut = mustrina::WebKeyResult::Shortcut;
    return (r.press ? 1 : 0) | (r.key.empty() ? 0 : 2) |
           (r.shortcut == Shortcut::Screenshot ? 4 : 0) |
           (r.shortcut == Shortcut::ToggleFullscreen ? 8 : 0);
}

EMSCRIPTEN_KEEPALIVE int web_key_up(const char* code) {
    mustrina::WebHost* host = mustrina::WebHost::current();
    return host && host->key_up(code) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_focus_lost() {
    if (mustrina::WebHost* host = mustrina::WebHost::current()) host->focus_lost();
}

EMSCRIPTEN_KEEPALIVE void web_audio_started(int sample_rate, double audio_time) {
    if (mustrina::WebHost* host = mustrina::WebHost::current())
        host->audio_started(sample_rate, audio_time);
}

}  // extern "C"
