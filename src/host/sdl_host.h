// The host with a real window, keyboard, clock and audio device (SDL2): the screen scaled by whole
// numbers and letterboxed, PC keys, the tempo delay paced on the monotonic clock, the tone
// generator's parts rendered a lead ahead into a 48 kHz stream. Keeps window, device and counter.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"
#include "host/sdl_keys.h"
#include "host/sdl_pacing.h"
#include "host/sdl_settings.h"
#include "host/sdl_sound_clock.h"
#include "host/sdl_square_wave.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace mustrina {

// No window can be shown here (no display, or only SDL's offscreen or dummy video driver).
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlHost final : public Host {
public:
    static constexpr int kSampleRate = 48000;

    // Opens the window (throws NoDisplay) and the audio device; without one it runs silently
    // with the same timing and says so on standard error.
    explicit SdlHost(const SdlSettings& settings);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void attach(KeyQueue& keys, const Screen& screen) override;
    Ticks now() override;
    bool wait_until(Ticks deadline, bool wake_on_key) override;
    void delay(Ticks length) override;
    std::int64_t time_of_day_hundredths() override;
    Ticks sound_now() override;
    void wait_sound_until(Ticks sound_deadline) override;
    void tone_queued(const TonePart& part) override;
    void sound_stopped(Ticks at) override;
    void wait_for_device(int fd, short events, std::chrono::milliseconds most) override;

    // Called when the program starts to wait for a key with no time limit, after the screen
    // has been presented.
    std::function<void()> on_key_wait;

private:
    void open_window();
    void open_audio();
    static void audio_callback(void* self, std::uint8_t* stream, int len);
    void render_audio(std::int16_t* out, int n);
    // The stream's position on the host clock, under audio_mutex_.
    Ticks stream_clock();

    // Handles every event that is waiting; throws ProgramEnd when the program is to end.
    void pump_events();
    void handle_event(const void* event);
    void queue_key(const KeyString& key);
    void present();
    void present_if_due(Ticks t);
    // The rows that differ from what the window shows; all of them after an expose or resize.
    bool changed_rows(int& first, int& last);
    void present_renderer(bool changed, int first, int last);
    void present_surface(bool changed, int first, int last);
    // Sleeps until `until` or until an event arrives, whichever is first.
    void sleep_until(Ticks until);
    void save_screenshot();
    // Says it on standard error and, for a few seconds, in the window's title.
    void tell(const std::string& message);
    void toggle_fullscreen();

    SdlSettings settings_;
    std::int64_t start_ns_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Without a GPU the screen is drawn straight into the window's framebuffer.
    bool use_surface_ = false;
    SDL_Surface* surface_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;
    int scale_ = 1;
    KeyQueue* keys_ = nullptr;
    const Screen* screen_ = nullptr;
    KeyTranslator translator_;
    bool pressed_ = false;
    bool quit_ = false;
    bool fullscreen_ = false;
    int windowed_w_ = 0, windowed_h_ = 0;  // the window's size before it went full screen
    Ticks title_until_ = 0;                // when the title's message goes, if it has one

    std::uint64_t presented_generation_ = 0;
    bool needs_present_ = true;  // the window was exposed or resized
    bool full_redraw_ = true;
    std::vector<std::uint8_t> shown_;  // the colour indices the window shows
    Ticks last_present_ = 0;
    Ticks last_pump_ = 0;
    PassSchedule schedule_;

    // --- Audio, shared with the device's thread under audio_mutex_.
    std::uint32_t audio_device_ = 0;
    std::mutex audio_mutex_;
    std::unique_ptr<SquareWave> wave_;
    std::deque<SoundSpan> spans_;
    Ticks callback_at_ = 0;  // host clock at the last callback
    StreamSoundClock sound_clock_{0, 0};
};

}  // namespace mustrina
