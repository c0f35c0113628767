// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/sdl/quiet_stderr.h"

namespace mustrina {

namespace {

constexpr Ticks kMillisecond = kTicksPerSecond / 1000;
constexpr int kAudioChunk = 512;      // samples: 10.7 ms at 48 kHz
constexpr float kFullVolume = 0.75f;  // the band-limited square overshoots this by up to 4/pi
// How far the sound clock may run ahead of the samples handed to the device beyond one device
// buffer. The program queues a tone only when the one before it is down to its last period; this
// is what its late wake-ups may take (a busy machine, or a virtual one whose processor is taken
// away, stalls for tens of milliseconds) before the device runs short. The sound is heard this
// much later than the program queues it, still within what eye and ear take for one moment.
constexpr Ticks kSoundReserve = 40 * kMillisecond;

// Host ticks of stream samples: 6068.75 ticks per sample at 48 kHz.
Ticks ticks_from_samples(std::int64_t samples) { return samples * (kTicksPerSecond / 12000) / 4; }

}  // namespace

SdlAudio::SdlAudio(int volume, std::function<Ticks()> clock) : clock_(std::move(clock)) {
    if (volume <= 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioChunk;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    stream_ = std::make_unique<ToneStream>(kSampleRate,
                                           kFullVolume * static_cast<float>(volume) / 100.0f);
    std::string error;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
        } else {
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!device_) error = SDL_GetError();
        }
    }
    if (!device_) {
        std::fprintf(stderr, "mustrina: no audio device (%s); running silently\n",
                     error.empty() ? "unknown reason" : error.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_at_ = clock_();
        sound_clock_ = StreamSoundClock(ticks_from_samples(have.samples), kSoundReserve);
    }
    SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::callback(void* self, std::uint8_t* stream, int len) {
    static_cast<SdlAudio*>(self)->render(reinterpret_cast<std::int16_t*>(stream),
                                         len / static_cast<int>(sizeof(std::int16_t)));
}

void SdlAudio::render(std::int16_t* out, int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_->render(out, n);
    callback_at_ = clock_();
}

SdlAudio::~SdlAudio() {
    if (device_) {
        // Let the ramp of a sound that was cut off reach the speaker before the device goes.
        auto quiet = [&] {
            std::lock_guard<std::mutex> lock(mutex_);
            return stream_->quiet();
        };
        if (!quiet()) {
            for (int i = 0; i < 12 && !quiet(); ++i) SDL_Delay(5);
            SDL_Delay(2 * kAudioChunk * 1000 / kSampleRate);
        }
        SDL_CloseAudioDevice(device_);
    }
}

Ticks SdlAudio::stream_clock() {
    // Everything up to the stream position has been handed to the device; between callbacks the
    // stream runs on with the host clock.
    const Ticks since = std::max<Ticks>(0, clock_() - callback_at_);
    return stream_->position_time() + since;
}

Ticks SdlAudio::sound_now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sound_clock_.read(stream_clock(), stream_->queued());
}

void SdlAudio::wait_begins(Ticks deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    sound_clock_.wait_begins(stream_clock(), deadline);
}

void SdlAudio::wait_woke(Ticks deadline, Ticks late) {
    std::lock_guard<std::mutex> lock(mutex_);
    sound_clock_.wait_woke(stream_clock(), deadline, late);
}

void SdlAudio::tone_queued(const TonePart& part) {
    if (!device_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    stream_->queue(part);
    sound_clock_.queued(part.end());
}

void SdlAudio::sound_stopped(Ticks at) {
    if (!device_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    sound_clock_.stopped(at);
    stream_->stop(at);
}

}  // namespace mustrina
