// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The host in a web page: the browser's clock, waits that give the page back its thread, keys
// from the page's keyboard events, frames drawn by the page at its next animation frame, the tone
// generator's parts rendered into a stream that the page's audio output plays on the audio clock,
// and a printer that hands its bytes to the page. Keeps the pass schedule, the audio stream and
// the keys pressed during a wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "host/pacing.h"
#include "host/sound/tone_stream.h"
#include "host/web/web_keys.h"
#include "platform/host.h"
#include "platform/printer.h"

namespace mustrina {

class WebHost final : public Host {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // The host that the page's event handlers reach (there is one page and one program).
    static WebHost* current();

    void attach(KeyQueue& keys, const Screen& screen) override;
    Ticks now() override;
    bool wait_until(Ticks deadline, bool wake_on_key) override;
    void delay(Ticks length) override;
    std::int64_t time_of_day_hundredths() override;
    Ticks sound_now() override;
    void wait_sound_until(Ticks sound_deadline) override;
    void tone_queued(const TonePart& part) override;
    void sound_stopped(Ticks at) override;
    // The page's printer is always ready, and there are no other devices: nothing to wait for.
    void wait_for_device(int, short, std::chrono::milliseconds) override {}

    // --- From the page, called while the program waits.
    WebKeyResult key_down(std::string_view code, std::string_view key, WebKeyModifiers mods,
                          bool repeat);
    // A key from the page's own controls (the key bar, a typed text, a tap), as the keyboard
    // would give it.
    void press_key(const KeyString& key) {
        pressed_ = true;
        queue_key(key);
    }
    // True when releasing the key finished a character code, which is then queued.
    bool key_up(std::string_view code);
    void focus_lost() { translator_.focus_lost(); }
    // The page's audio output runs (after the first key or click): stream sample 0 belongs to
    // audio time `audio_time` seconds.
    void audio_started(int sample_rate, double audio_time);

    // The program has ended: the page gets the last frame and the last of the sound.
    void finish();

    // Something from outside wants to act between two passes (a pattern to start): the tempo
    // delay under way ends now, and between_passes runs before the pass's keyboard look.
    void want_between_passes() { between_wanted_ = true; }
    // True while the program waits for a key (a key press would wake it).
    bool waiting_for_key() const { return waiting_for_key_; }

    // Called each time the host gives the page its thread back.
    std::function<void()> on_yield;
    // Each part queued to the tone generator.
    std::function<void(const TonePart&)> on_tone;
    // Runs in the tempo delay after want_between_passes.
    std::function<void()> between_passes;

private:
    void queue_key(const KeyString& key);
    // Gives the page its thread for up to `ms` milliseconds (0: only to let it run its tasks).
    void yield(double ms, bool wake_on_key);
    void yield_if_running_long();
    // A key was queued since the last yield and the program has taken it (and so acted on it).
    bool key_taken() const;
    void offer_frame();
    // Renders the stream as far as the audio clock has come.
    void pump_audio();
    bool sound_busy() const;

    KeyQueue* keys_ = nullptr;
    const Screen* screen_ = nullptr;
    WebKeyTranslator translator_;
    bool pressed_ = false;
    bool in_delay_ = false;
    bool between_wanted_ = false;
    bool waiting_for_key_ = false;
    bool key_since_yield_ = false;
    double start_ms_ = 0;
    Ticks last_yield_ = 0;
    std::uint64_t offered_generation_ = ~std::uint64_t{0};
    PassSchedule schedule_;
    Ticks resumed_at_ = 0;  // when the last tempo delay ended

    // --- The audio stream, once the page has an audio output.
    int rate_ = 0;
    double audio_origin_ = 0;  // audio time of stream sample 0, seconds
    std::unique_ptr<ToneStream> wave_;
    std::vector<std::int16_t> samples_;
    Ticks pumped_at_ = 0;  // host clock at the last rendering
    Ticks last_sound_now_ = 0;
};

// The web edition's printer: always ready; the page turns the bytes into printable pages.
class WebPrinter final : public PrinterDevice {
public:
    void send(std::string_view bytes) override;
};

}  // namespace mustrina
