// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/device_wait.h"
#include "host/files/screenshots.h"
#include "host/terminal_text.h"
#include "platform/failure.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace mustrina {

namespace {

constexpr Ticks kMillisecond = kTicksPerSecond / 1000;
constexpr Ticks kFrame = kTicksPerSecond / 60;
// A rest of the tempo delay shorter than this is not slept: the pass runs that much early and
// the schedule gives it back on a later pass.
constexpr Ticks kMinSleep = kMillisecond / 2;
// While passes run without sleeping, events are still looked at this often.
constexpr Ticks kPumpInterval = kMillisecond;
// Even a wait for a key with no time limit wakes this often, to notice a signal.
constexpr Ticks kMaxSleep = 100 * kMillisecond;
// SDL's event wait counts milliseconds; the last stretch of a wait is slept more exactly.
constexpr Ticks kCoarseSleep = 2 * kMillisecond;

}  // namespace

SdlHost::Library::Library() {
    // SDL's own handlers would only post a quit event; ours end a wait at once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    catch_termination_signals();
    SDL_Init(0);
}

SdlHost::Library::~Library() { SDL_Quit(); }

SdlHost::SdlHost(const WindowSettings& settings)
    : settings_(settings),
      video_(settings_),
      audio_(settings_.volume, [this] { return clock_.now(); }) {}

SdlHost::~SdlHost() {
    if (!recorder_) return;
    try {
        recorder_->stop(*screen_, now(), recording_comment ? recording_comment() : "");
        std::fprintf(stderr, "mustrina: recording saved as %s\n",
                     one_line(recorder_->path()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mustrina: %s\n", one_line(e.what()).c_str());
    }
}

void SdlHost::attach(KeyQueue& keys, const Screen& screen) {
    keys_ = &keys;
    screen_ = &screen;
    video_.attach(screen);
}

// --- Waiting.

void SdlHost::pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(&e);
    last_pump_ = now();
    video_.expire_title(last_pump_);
    if (termination_requested() || quit_) {
        quit_ = true;
        throw ProgramEnd{};
    }
}

void SdlHost::sleep_until(Ticks until) {
    const Ticks left = until - now();
    if (left <= 0) return;
    if (left >= kCoarseSleep) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>((left - kMillisecond) / kMillisecond)))
            handle_event(&e);
        return;
    }
    clock_.sleep_until(until);
}

bool SdlHost::wait_until(Ticks deadline, bool wake_on_key) {
    pressed_ = false;
    if (wake_on_key && deadline - now() > kFrame) {
        // The program is about to wait for the user: show what it has drawn now, not at the
        // next frame.
        pump_events();
        if (video_.out_of_date()) present_now(now());
        if (deadline >= kForever && on_key_wait) on_key_wait();
        if (pressed_) return true;
    }
    for (;;) {
        pump_events();
        if (wake_on_key && pressed_) return true;
        const Ticks t = now();
        present_if_due(t);
        if (t >= deadline) return false;
        Ticks until = std::min({deadline, t + kMaxSleep, record_again_});
        if (video_.out_of_date()) until = std::min(until, video_.last_present() + kFrame);
        sleep_until(until);
    }
}

void SdlHost::wait_for_device(int fd, short events, std::chrono::milliseconds most) {
    pump_events();
    present_if_due(now());
    wait_for_descriptor(fd, events, most);
}

void SdlHost::delay(Ticks length) {
    const Ticks t = now();
    const Ticks due = schedule_.due(t, length);
    if (due - t >= kMinSleep) {
        wait_until(due, false);
    } else if (t - last_pump_ >= kPumpInterval) {
        pump_events();
        present_if_due(t);
    }
    schedule_.resumed(now());
}

// --- Presentation, and the recording that follows it.

void SdlHost::present_now(Ticks t) {
    video_.present(t);
    record_frame(t);
}

void SdlHost::present_if_due(Ticks t) {
    if (video_.out_of_date() && t - video_.last_present() >= kFrame) {
        present_now(t);
    } else if (t >= record_again_) {
        record_frame(t);
    }
}

void SdlHost::record_frame(Ticks t) {
    if (!recorder_) return;
    try {
        record_again_ = recorder_->present(*screen_, t);
    } catch (const std::runtime_error& e) {
        // A full disk or a folder gone: the recording ends, its partial file goes with it, and
        // the program goes on.
        recorder_.reset();
        record_again_ = kForever;
        video_.set_status("");
        video_.tell(std::string("recording stopped: ") + e.what(), t);
    }
}

// --- Sound: the audio device's clock where there is one, else the host's.

Ticks SdlHost::sound_now() { return audio_.open() ? audio_.sound_now() : now(); }

void SdlHost::wait_sound_until(Ticks sound_deadline) {
    if (!audio_.open()) {
        wait_until(sound_deadline, false);
        return;
    }
    audio_.wait_begins(sound_deadline);
    for (;;) {
        const Ticks s = audio_.sound_now();
        if (s >= sound_deadline) return;
        const Ticks wake = now() + (sound_deadline - s);
        wait_until(wake, false);
        audio_.wait_woke(sound_deadline, now() - wake);
    }
}

// --- Events.

void SdlHost::queue_key(const KeyString& key) {
    if (key.empty()) return;
    if (keys_) keys_->push(key);  // beyond the queue's capacity the key is lost, as on the PC
    pressed_ = true;
}

void SdlHost::handle_event(const void* event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    translator_.focus_lost();
                    SDL_ResetKeyboard();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    video_.window_changed();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            const KeyDownResult r = translator_.key_down(e.key.keysym.scancode, e.key.keysym.sym,
                                                         e.key.keysym.mod, e.key.repeat != 0);
            if (r.press) pressed_ = true;
            queue_key(r.key);
            if (r.shortcut == KeyDownResult::Shortcut::Screenshot) save_screenshot();
            if (r.shortcut == KeyDownResult::Shortcut::ToggleFullscreen) video_.toggle_fullscreen();
            if (r.shortcut == KeyDownResult::Shortcut::ToggleRecording) toggle_recording();
            break;
        }
        case SDL_KEYUP:
            queue_key(translator_.key_up(e.key.keysym.scancode));
            break;
        case SDL_TEXTINPUT:
            for (const KeyString& key : translator_.text(e.text.text)) queue_key(key);
            break;
        default:
            break;
    }
}

void SdlHost::save_screenshot() {
    if (!screen_) return;
    const std::string folder =
        pictures_folder(settings_, [](const char* n) { return std::getenv(n); });
    const std::vector<PngText> texts = picture_texts ? picture_texts() : std::vector<PngText>{};
    video_.tell(mustrina::save_screenshot(folder, screen_->pixels(), texts).message, now());
}

void SdlHost::toggle_recording() {
    if (!screen_) return;
    const Ticks t = now();
    if (recorder_) {
        std::unique_ptr<ScreenRecorder> recorder = std::move(recorder_);
        record_again_ = kForever;
        video_.set_status("");
        try {
            recorder->stop(*screen_, t, recording_comment ? recording_comment() : "");
            video_.tell("recording saved as " + recorder->path(), t);
        } catch (const std::exception& e) {
            video_.tell(e.what(), t);
        }
        return;
    }
    const std::string folder =
        pictures_folder(settings_, [](const char* n) { return std::getenv(n); });
    try {
        // The film takes its numbered name when it is whole.
        recorder_ = std::make_unique<ScreenRecorder>(
            OutputFile::numbered(folder, "mustrina-", ".gif"), *screen_, t);
    } catch (const OutputError& e) {
        video_.tell("cannot record the screen in " + folder + ": " + numbered_failure(folder, e),
                    t);
        return;
    } catch (const std::exception& e) {
        video_.tell(e.what(), t);
        return;
    }
    video_.set_status("recording into " + folder + " (Scroll Lock ends it)");
}

}  // namespace mustrina
