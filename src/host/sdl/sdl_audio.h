// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The audio device (SDL2): the tone generator's parts rendered as a band-limited square wave
// into a 48 kHz stream, and the sound clock that the program's waits follow, which runs a device
// buffer and a reserve ahead of the samples handed over. Without a device it stays closed and the
// host's clock stands in. Keeps the device and the tone stream, under one lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "host/sound/sound_clock.h"
#include "host/sound/tone_stream.h"
#include "platform/host.h"

namespace mustrina {

class SdlAudio {
public:
    static constexpr int kSampleRate = 48000;

    // Opens the device at `volume` percent (0 opens none); `clock` is the host clock. Without a
    // device it says so once on standard error and stays closed.
    SdlAudio(int volume, std::function<Ticks()> clock);
    ~SdlAudio();  // lets a sound that was cut off ramp down first
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool open() const { return device_ != 0; }

    // The sound clock (only while open).
    Ticks sound_now();
    // A wait for the sound clock to reach `deadline` begins; it woke `late` after its time.
    void wait_begins(Ticks deadline);
    void wait_woke(Ticks deadline, Ticks late);

    void tone_queued(const TonePart& part);
    void sound_stopped(Ticks at);

private:
    static void callback(void* self, std::uint8_t* stream, int len);
    void render(std::int16_t* out, int n);
    // The stream's position on the host clock, under mutex_.
    Ticks stream_clock();

    std::function<Ticks()> clock_;
    std::uint32_t device_ = 0;
    std::mutex mutex_;
    std::unique_ptr<ToneStream> stream_;
    Ticks callback_at_ = 0;  // host clock at the last callback
    StreamSoundClock sound_clock_{0, 0};
};

}  // namespace mustrina
