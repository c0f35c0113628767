// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The host with a real window, keyboard, clock and audio device (SDL2). It waits on the real
// clock, paces the tempo delay on a running schedule, turns SDL's events into PC keys and window
// changes, and hands the screen to the video and the tone parts to the audio device. Keeps the
// pieces: the window (sdl_video.h), the audio device (sdl_audio.h), the keys (sdl_keys.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/files/image_files.h"
#include "host/files/screen_recorder.h"
#include "host/pacing.h"
#include "host/sdl/real_clock.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_video.h"
#include "host/sdl/window_settings.h"
#include "platform/host.h"

namespace mustrina {

class KeyQueue;

class SdlHost final : public Host {
public:
    // Opens the window (throws NoDisplay) and the audio device; without one it runs silently
    // with the same timing and says so on standard error.
    explicit SdlHost(const WindowSettings& settings);
    ~SdlHost() override;  // a recording still running is finished
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void attach(KeyQueue& keys, const Screen& screen) override;
    Ticks now() override { return clock_.now(); }
    bool wait_until(Ticks deadline, bool wake_on_key) override;
    void delay(Ticks length) override;
    std::int64_t time_of_day_hundredths() override { return local_time_of_day_hundredths(); }
    Ticks sound_now() override;
    void wait_sound_until(Ticks sound_deadline) override;
    void tone_queued(const TonePart& part) override { audio_.tone_queued(part); }
    void sound_stopped(Ticks at) override { audio_.sound_stopped(at); }
    // In the title for a few seconds, and on standard error.
    void device_notice(const std::string& message) override { video_.tell(message, now()); }
    // The printer keeps the program waiting in real time; the window goes on painting and
    // answering meanwhile, and closing it ends the program here as in any other wait.
    void wait_for_device(int fd, short events, std::chrono::milliseconds most) override;

    // Called when the program starts to wait for a key with no time limit, after the screen
    // has been presented.
    std::function<void()> on_key_wait;
    // The text chunks that Print Screen's picture carries (the recipe of the pattern shown).
    std::function<std::vector<PngText>()> picture_texts;
    // The comment that a recording carries when it ends (the recipe of its last frame).
    std::function<std::string()> recording_comment;

private:
    // SDL itself, set up before the window and the audio device and ended after them.
    struct Library {
        Library();
        ~Library();
    };

    // Handles every event that is waiting; throws ProgramEnd when the program is to end.
    void pump_events();
    void handle_event(const void* event);
    void queue_key(const KeyString& key);
    // Sleeps until `until` or until an event arrives, whichever is first.
    void sleep_until(Ticks until);
    void save_screenshot();
    // Scroll Lock: starts a recording of the screen into the pictures folder, or ends it.
    void toggle_recording();
    // The window presents the screen, and a recording takes the frame.
    void present_now(Ticks t);
    void present_if_due(Ticks t);
    // The recording takes the frame; one that cannot be written stops, and says so.
    void record_frame(Ticks t);

    WindowSettings settings_;
    RealClock clock_;
    Library library_;
    SdlVideo video_;
    SdlAudio audio_;
    KeyQueue* keys_ = nullptr;
    const Screen* screen_ = nullptr;
    KeyTranslator translator_;
    bool pressed_ = false;
    bool quit_ = false;
    Ticks last_pump_ = 0;
    PassSchedule schedule_;
    std::unique_ptr<ScreenRecorder> recorder_;
    Ticks record_again_ = kForever;  // a picture held back by the recording's frame gap
};

}  // namespace mustrina
