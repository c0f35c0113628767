// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/sdl_video.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/sdl/quiet_stderr.h"
#include "host/sdl/window_icon.h"
#include "host/terminal_text.h"
#include "platform/screen.h"

namespace mustrina {

namespace {

constexpr Ticks kFrame = kTicksPerSecond / 60;
constexpr const char* kTitle = "MUSTRINA";
// How long a message stays in the title.
constexpr Ticks kTitleMessage = 4 * kTicksPerSecond;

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

// The frame that the window manager put around the shown window. A window manager that frames
// windows says so in a property that may come a moment after the window is mapped: it is waited
// for a little while (the events stay queued). Nullopt where SDL cannot tell.
std::optional<WindowFrame> measured_frame(SDL_Window* window) {
    int top = 0, left = 0, bottom = 0, right = 0;
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
            return std::nullopt;
        if (top + left + bottom + right > 0 || SDL_GetTicks() - start >= 250) break;
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    return WindowFrame{left, right, top, bottom};
}

}  // namespace

SdlVideo::SdlVideo(const WindowSettings& settings) {
    int init = 0;
    {
        QuietStderr quiet;
        init = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (init != 0)
        throw NoDisplay(std::string("no display to show the window on (") + SDL_GetError() + ")");
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    // Without a display SDL quietly picks a driver that draws into memory.
    if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoDisplay("no display to show the window on (SDL video driver '" + name + "')");
    }
    try {
        open_window(settings);
    } catch (...) {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw;
    }
}

SdlVideo::~SdlVideo() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlVideo::open_window(const WindowSettings& settings) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    // The desktop less its panels. Until the window is shown, the window manager has not framed
    // it, so the first choice counts no frame; the frame is measured once it is shown.
    SDL_Rect bounds{};
    std::optional<DesktopArea> usable;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        usable = DesktopArea{bounds.w, bounds.h};
    scale_ = choose_scale(settings.scale, usable, WindowFrame{}).scale;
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

    SDL_ShowWindow(window_);
    const std::optional<WindowFrame> frame = measured_frame(window_);
    const ScaleChoice choice = choose_scale(settings.scale, usable, frame);
    if (!choice.message.empty()) std::fprintf(stderr, "mustrina: %s\n", choice.message.c_str());
    int shown_w = 0, shown_h = 0;
    SDL_GetWindowSize(window_, &shown_w, &shown_h);
    if (choice.scale != scale_ || shown_w != kScreenWidth * choice.scale ||
        shown_h != kScreenHeight * choice.scale) {
        scale_ = choice.scale;
        SDL_SetWindowSize(window_, kScreenWidth * scale_, kScreenHeight * scale_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (settings.fullscreen) {
        SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
        fullscreen_ = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    SDL_StartTextInput();
    present(0);
}

void SdlVideo::create_window() {
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale_, kScreenHeight * scale_,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) throw NoDisplay(std::string("cannot open a window (") + SDL_GetError() + ")");
    SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
    set_icon(window_);
}

bool SdlVideo::out_of_date() const {
    return needs_present_ || (screen_ && screen_->generation() != presented_generation_);
}

void SdlVideo::present_if_due(Ticks now) {
    if (out_of_date() && now - last_present_ >= kFrame) present(now);
}

void SdlVideo::window_changed() {
    needs_present_ = true;
    full_redraw_ = true;
}

bool SdlVideo::changed_rows(int& first, int& last) {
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

void SdlVideo::present(Ticks now) {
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
    last_present_ = now;
}

void SdlVideo::present_renderer(bool changed, int first, int last) {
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

void SdlVideo::present_surface(bool changed, int first, int last) {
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

void SdlVideo::toggle_fullscreen() {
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

void SdlVideo::tell(const std::string& text, Ticks now) {
    // A path from the environment may hold anything; neither the terminal nor the title gets
    // its control bytes.
    const std::string message = one_line(text);
    std::fprintf(stderr, "mustrina: %s\n", message.c_str());
    // The title is the one place in the window that is not the PC's screen.
    show_title(message);
    title_until_ = now + kTitleMessage;
}

void SdlVideo::show_title(const std::string& message) {
    const std::string text = message.empty() ? status_ : message;
    SDL_SetWindowTitle(window_,
                       text.empty() ? kTitle : (std::string(kTitle) + " - " + text).c_str());
}

void SdlVideo::set_status(const std::string& status) {
    // A new state is news of its own: it takes the place of a message still shown.
    status_ = status;
    title_until_ = 0;
    show_title("");
}

void SdlVideo::expire_title(Ticks now) {
    if (title_until_ == 0 || now < title_until_) return;
    title_until_ = 0;
    show_title("");
}

}  // namespace mustrina
