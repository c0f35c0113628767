#include "host/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/device_wait.h"
#include "host/image_files.h"
#include "host/window_icon.h"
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

constexpr int kAudioChunk = 512;      // samples: 10.7 ms at 48 kHz
constexpr float kFullVolume = 0.75f;  // the band-limited square overshoots this by up to 4/pi
// How far the sound clock may run ahead of the samples handed to the device beyond one device
// buffer. The program queues a tone only when the one before it is down to its last period; this
// is what its late wake-ups may take (a busy machine, or a virtual one whose processor is taken
// away, stalls for tens of milliseconds) before the device runs short. The sound is heard this
// much later than the program queues it, still within what eye and ear take for one moment.
constexpr Ticks kSoundReserve = 40 * kMillisecond;

constexpr const char* kTitle = "MUSTRINA";
// How long a message stays in the window's title.
constexpr Ticks kTitleMessage = 4 * kTicksPerSecond;

// The PC's tone generator divides its input clock by a whole number.
constexpr double kPitClock = 1193180.0;

volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_termination_signal(int sig) {
    // A second signal while the first is being handled ends the process the usual way.
    if (g_signal != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_signal = sig;
}

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_termination_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait in progress returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

std::int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Host ticks and stream samples: 6068.75 ticks per sample at 48 kHz.
Ticks ticks_from_samples(std::int64_t samples) { return samples * (kTicksPerSecond / 12000) / 4; }
std::int64_t samples_from_ticks(Ticks t) {
    const Ticks per4 = kTicksPerSecond / 12000;  // ticks in four samples
    return (t * 4 + per4 / 2) / per4;
}

bool software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string || !SDL_GL_GetCurrentContext()) return false;
    const unsigned char* name = get_string(0x1F01);  // GL_RENDERER
    if (!name) return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software"})
        if (text.find(soft) != std::string::npos) return true;
    return false;
}

// The build's icon, in the screen's colours.
void set_icon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kWindowIconSize, kWindowIconSize, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    for (int y = 0; y < kWindowIconSize; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) +
                                                     y * icon->pitch);
        for (int x = 0; x < kWindowIconSize; ++x)
            row[x] = 0xFF000000u | kPalette[kWindowIconPixels[y * kWindowIconSize + x] & 15];
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Without a render node there is no GPU, and any GL would run on the processor.
bool has_gpu() {
    for (int i = 128; i < 136; ++i)
        if (::access(("/dev/dri/renderD" + std::to_string(i)).c_str(), F_OK) == 0) return true;
    return false;
}

// Audio and video back ends report a missing device on standard error in their own words; the
// program says it once, in its own.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

SdlHost::SdlHost(const SdlSettings& settings) : settings_(settings), start_ns_(monotonic_ns()) {
    // SDL's own handlers would only post a quit event; ours end a wait at once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_signal_handlers();
    int init = 0;
    {
        QuietStderr quiet;
        init = SDL_Init(SDL_INIT_VIDEO);
    }
    if (init != 0)
        throw NoDisplay(std::string("no display to show the window on (") + SDL_GetError() + ")");
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    // Without a display SDL quietly picks a driver that draws into memory.
    if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev") {
        SDL_Quit();
        throw NoDisplay("no display to show the window on (SDL video driver '" + name + "')");
    }
    try {
        open_window();
    } catch (...) {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        throw;
    }
    if (settings_.volume > 0) open_audio();
}

SdlHost::~SdlHost() {
    if (audio_device_) {
        // Let the ramp of a sound that was cut off reach the speaker before the device goes.
        auto quiet = [&] {
            std::lock_guard<std::mutex> lock(audio_mutex_);
            return spans_.empty() && wave_->quiet();
        };
        if (!quiet()) {
            for (int i = 0; i < 12 && !quiet(); ++i) SDL_Delay(5);
            SDL_Delay(2 * kAudioChunk * 1000 / kSampleRate);
        }
        SDL_CloseAudioDevice(audio_device_);
    }
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::open_window() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    // The largest scale that fits the desktop, with room for a title bar; a screen smaller than
    // 640 x 480 still gets scale 1. Unknown (0) where the desktop does not say.
    SDL_Rect usable{};
    const int fits =
        SDL_GetDisplayUsableBounds(0, &usable) == 0
            ? std::max(1, std::min(usable.w / kScreenWidth, (usable.h - 40) / kScreenHeight))
            : 0;
    scale_ = settings_.scale ? *settings_.scale : std::max(1, fits);
    if (settings_.scale && fits > 0 && scale_ > fits) {
        std::fprintf(stderr,
                     "mustrina: MUSTRINA_SCALE=%d makes a %d x %d window, larger than the "
                     "desktop's %d x %d; using scale %d\n",
                     scale_, kScreenWidth * scale_, kScreenHeight * scale_, usable.w, usable.h,
                     fits);
        scale_ = fits;
    }
    auto create_window = [&] {
        window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth * scale_, kScreenHeight * scale_,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!window_) throw NoDisplay(std::string("cannot open a window (") + SDL_GetError() + ")");
        SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
        set_icon(window_);
    };
    create_window();

    // A GL renderer that runs on the processor (as under Xvfb) costs several times what drawing
    // straight into the window's own framebuffer does; unless the user chose, take the cheaper.
    const bool user_choice =
        std::getenv("SDL_RENDER_DRIVER") || std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
    if (user_choice) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    } else if (!has_gpu()) {
        // Not even worth asking GL: loading a software GL costs more memory than the rest of
        // the program together.
        use_surface_ = true;
    } else {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ && software_gl(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            create_window();
            use_surface_ = true;
        }
    }
    if (use_surface_) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->format->BytesPerPixel != 4) use_surface_ = false;
    }
    if (!use_surface_) {
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_)
            throw NoDisplay(std::string("cannot draw in the window (") + SDL_GetError() + ")");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
        if (!texture_)
            throw NoDisplay(std::string("cannot draw in the window (") + SDL_GetError() + ")");
    }

    if (settings_.fullscreen) {
        SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
        fullscreen_ = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    SDL_ShowWindow(window_);
    SDL_StartTextInput();
    present();
}

void SdlHost::open_audio() {
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioChunk;
    want.callback = &SdlHost::audio_callback;
    want.userdata = this;
    wave_ = std::make_unique<SquareWave>(
        kSampleRate, kFullVolume * static_cast<float>(settings_.volume) / 100.0f);
    std::string error;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
        } else {
            audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!audio_device_) error = SDL_GetError();
        }
    }
    if (!audio_device_) {
        std::fprintf(stderr, "mustrina: no audio device (%s); running silently\n",
                     error.empty() ? "unknown reason" : error.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(audio_mutex_);
        callback_at_ = now();
        sound_clock_ = StreamSoundClock(ticks_from_samples(have.samples), kSoundReserve);
    }
    SDL_PauseAudioDevice(audio_device_, 0);
}

void SdlHost::audio_callback(void* self, std::uint8_t* stream, int len) {
    static_cast<SdlHost*>(self)->render_audio(reinterpret_cast<std::int16_t*>(stream),
                                              len / static_cast<int>(sizeof(std::int16_t)));
}

void SdlHost::render_audio(std::int16_t* out, int n) {
    std::lock_guard<std::mutex> lock(audio_mutex_);
    wave_->render(out, n, spans_);
    callback_at_ = now();
}

void SdlHost::attach(KeyQueue& keys, const Screen& screen) {
    keys_ = &keys;
    screen_ = &screen;
}

Ticks SdlHost::now() {
    const std::int64_t ns = monotonic_ns() - start_ns_;
    // 0.2913 ticks per nanosecond.
    return static_cast<Ticks>(static_cast<__int128>(ns) * 2913 / 10000);
}

std::int64_t SdlHost::time_of_day_hundredths() {
    const auto t = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::int64_t hundredths = ((ms % 1000) + 1000) % 1000 / 10;
    const int sec = std::min(local.tm_sec, 59);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + sec) * 100LL + hundredths;
}

// --- Waiting.

void SdlHost::pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(&e);
    last_pump_ = now();
    if (title_until_ != 0 && last_pump_ >= title_until_) {
        SDL_SetWindowTitle(window_, kTitle);
        title_until_ = 0;
    }
    if (g_signal != 0 || quit_) {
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
    const std::int64_t target_ns =
        start_ns_ + static_cast<std::int64_t>(static_cast<__int128>(until) * 10000 / 2913);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(target_ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(target_ns % 1'000'000'000);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

bool SdlHost::wait_until(Ticks deadline, bool wake_on_key) {
    pressed_ = false;
    if (wake_on_key && deadline - now() > kFrame) {
        // The program is about to wait for the user: show what it has drawn now, not at the
        // next frame.
        pump_events();
        if (screen_ && screen_->generation() != presented_generation_) present();
        if (deadline >= kForever && on_key_wait) on_key_wait();
        if (pressed_) return true;
    }
    for (;;) {
        pump_events();
        if (wake_on_key && pressed_) return true;
        const Ticks t = now();
        present_if_due(t);
        if (t >= deadline) return false;
        Ticks until = std::min(deadline, t + kMaxSleep);
        const bool changed =
            needs_present_ || (screen_ && screen_->generation() != presented_generation_);
        if (changed) until = std::min(until, last_present_ + kFrame);
        sleep_until(until);
    }
}

void SdlHost::wait_for_device(int fd, short events, std::chrono::milliseconds most) {
    // The printer keeps the program waiting in real time; the window goes on painting and
    // answering meanwhile, and closing it ends the program here as in any other wait.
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

// --- Presentation.

void SdlHost::present_if_due(Ticks t) {
    const bool changed =
        needs_present_ || (screen_ && screen_->generation() != presented_generation_);
    if (changed && t - last_present_ >= kFrame) present();
}

bool SdlHost::changed_rows(int& first, int& last) {
    if (full_redraw_) {
        first = 0;
        last = kScreenHeight - 1;
        return true;
    }
    const std::uint8_t* now_shown = screen_ ? screen_->pixels() : nullptr;
    first = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* a = shown_.data() + y * kScreenWidth;
        const bool same =
            now_shown ? std::memcmp(a, now_shown + y * kScreenWidth, kScreenWidth) == 0
                      : std::all_of(a, a + kScreenWidth, [](std::uint8_t c) { return c == 0; });
        if (same) continue;
        if (first < 0) first = y;
        last = y;
    }
    return first >= 0;
}

void SdlHost::present() {
    if (shown_.empty()) shown_.assign(kScreenPixels, 0);
    int first = 0, last = -1;
    const bool changed = changed_rows(first, last);
    if (screen_ && changed)
        std::memcpy(shown_.data() + first * kScreenWidth, screen_->pixels() + first * kScreenWidth,
                    static_cast<std::size_t>((last - first + 1) * kScreenWidth));
    if (use_surface_)
        present_surface(changed, first, last);
    else
        present_renderer(changed, first, last);
    if (screen_) presented_generation_ = screen_->generation();
    needs_present_ = false;
    full_redraw_ = false;
    last_present_ = now();
}

void SdlHost::present_renderer(bool changed, int first, int last) {
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect rows{0, first, kScreenWidth, last - first + 1};
    if (changed && SDL_LockTexture(texture_, &rows, &pixels, &pitch) == 0) {
        for (int y = first; y <= last; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                         (y - first) * pitch);
            const std::uint8_t* src = shown_.data() + y * kScreenWidth;
            for (int x = 0; x < kScreenWidth; ++x) row[x] = 0xFF000000u | kPalette[src[x] & 15];
        }
        SDL_UnlockTexture(texture_);
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const int s = std::max(1, std::min(w / kScreenWidth, h / kScreenHeight));
    const SDL_Rect dst{(w - kScreenWidth * s) / 2, (h - kScreenHeight * s) / 2, kScreenWidth * s,
                       kScreenHeight * s};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void SdlHost::present_surface(bool changed, int first, int last) {
    // SDL makes a new framebuffer when the window's size changes; everything is drawn afresh.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const bool fresh = surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_;
    if (fresh) {
        surface_ = surface;
        surface_w_ = surface->w;
        surface_h_ = surface->h;
        first = 0;
        last = kScreenHeight - 1;
        changed = true;
    }
    const bool whole = fresh || needs_present_;
    if (!changed && !whole) return;
    if (fresh) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (changed) {
        const int s = std::max(1, std::min(surface->w / kScreenWidth, surface->h / kScreenHeight));
        const int ox = (surface->w - kScreenWidth * s) / 2;
        const int oy = (surface->h - kScreenHeight * s) / 2;
        std::uint32_t colours[16];
        for (int i = 0; i < 16; ++i)
            colours[i] =
                SDL_MapRGB(surface->format, (kPalette[static_cast<std::size_t>(i)] >> 16) & 255,
                           (kPalette[static_cast<std::size_t>(i)] >> 8) & 255,
                           kPalette[static_cast<std::size_t>(i)] & 255);
        // Only the part of the scaled screen that lies inside the window (it may be smaller).
        const int x0 = std::max(0, -ox), x1 = std::min(kScreenWidth * s, surface->w - ox);
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        std::vector<std::uint32_t> line(static_cast<std::size_t>(kScreenWidth * s));
        for (int y = first; y <= last; ++y) {
            const std::uint8_t* src = shown_.data() + y * kScreenWidth;
            std::uint32_t* out = line.data();
            for (int x = 0; x < kScreenWidth; ++x)
                for (int k = 0; k < s; ++k) *out++ = colours[src[x] & 15];
            for (int k = 0; k < s; ++k) {
                const int row = oy + y * s + k;
                if (row < 0 || row >= surface->h || x1 <= x0) continue;
                auto* dst =
                    reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                     row * surface->pitch) +
                    ox + x0;
                std::memcpy(dst, line.data() + x0, static_cast<std::size_t>(x1 - x0) * 4);
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (!whole) {
            const SDL_Rect rect{ox, oy + first * s, kScreenWidth * s, (last - first + 1) * s};
            SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
            return;
        }
    }
    SDL_UpdateWindowSurface(window_);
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
                    needs_present_ = true;
                    full_redraw_ = true;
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
            if (r.shortcut == KeyDownResult::Shortcut::ToggleFullscreen) toggle_fullscreen();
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

void SdlHost::toggle_fullscreen() {
    const bool want = !fullscreen_;
    if (want) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = want;
    // SDL takes the window back to its old size on the word of the window manager. Where there
    // is none (a bare X server), the window never changed but SDL would keep the desktop's
    // size and letterbox the screen for it, partly outside the window; the size set here is the
    // one the window really has again.
    if (!want && windowed_w_ > 0) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
    needs_present_ = true;
    full_redraw_ = true;
}

void SdlHost::save_screenshot() {
    if (!screen_) return;
    const std::string folder =
        pictures_folder(settings_, [](const char* n) { return std::getenv(n); });
    for (int n = 1; n <= 99999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "mustrina-%03d.png", n);
        const std::string path = folder + "/" + name;
        // Taking the name first means that no file, ours or another's, is ever overwritten.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            tell("cannot save the screen as " + path + ": " + std::strerror(errno));
            return;
        }
        ::close(fd);
        try {
            write_png(path, screen_->pixels(), kScreenWidth, kScreenHeight);
        } catch (const std::exception& ex) {
            ::unlink(path.c_str());
            tell(ex.what());
            return;
        }
        tell("screen saved as " + path);
        return;
    }
    tell("cannot save the screen: " + folder + " has no free numbered name");
}

void SdlHost::tell(const std::string& message) {
    std::fprintf(stderr, "mustrina: %s\n", message.c_str());
    // The title is the one place in the window that is not the PC's screen.
    SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + message).c_str());
    title_until_ = now() + kTitleMessage;
}

// --- Sound.

Ticks SdlHost::stream_clock() {
    // Everything up to the stream position has been handed to the device; between callbacks the
    // stream runs on with the host clock.
    const Ticks since = std::max<Ticks>(0, now() - callback_at_);
    return ticks_from_samples(wave_->position()) + since;
}

Ticks SdlHost::sound_now() {
    if (!audio_device_) return now();
    std::lock_guard<std::mutex> lock(audio_mutex_);
    return sound_clock_.read(stream_clock(), !spans_.empty());
}

void SdlHost::wait_sound_until(Ticks sound_deadline) {
    if (!audio_device_) {
        wait_until(sound_deadline, false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(audio_mutex_);
        sound_clock_.wait_begins(stream_clock(), sound_deadline);
    }
    for (;;) {
        const Ticks s = sound_now();
        if (s >= sound_deadline) return;
        const Ticks wake = now() + (sound_deadline - s);
        wait_until(wake, false);
        std::lock_guard<std::mutex> lock(audio_mutex_);
        sound_clock_.wait_woke(stream_clock(), sound_deadline, now() - wake);
    }
}

void SdlHost::tone_queued(const TonePart& part) {
    if (!audio_device_) return;
    SoundSpan span;
    span.start = samples_from_ticks(part.start);
    span.end = samples_from_ticks(part.end());
    span.frequency =
        part.frequency > 0
            ? kPitClock / static_cast<double>(static_cast<int>(kPitClock) / part.frequency)
            : 0;
    std::lock_guard<std::mutex> lock(audio_mutex_);
    spans_.push_back(span);
    sound_clock_.queued(part.end());
}

void SdlHost::sound_stopped(Ticks at) {
    if (!audio_device_) return;
    const std::int64_t s = samples_from_ticks(at);
    std::lock_guard<std::mutex> lock(audio_mutex_);
    sound_clock_.stopped(at);
    while (!spans_.empty() && spans_.back().start >= s) spans_.pop_back();
    for (SoundSpan& span : spans_) span.end = std::min(span.end, s);
}

}  // namespace mustrina
