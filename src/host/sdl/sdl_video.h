// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The window (SDL2): opened at the largest whole scale that fits the desktop, with the build's
// icon; the screen presented letterboxed, only the rows that changed; full screen on and off;
// messages in the title for a few seconds. Keeps the window, its renderer and what it shows.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/sdl/window_settings.h"
#include "platform/clock.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace mustrina {

class Screen;

// No window can be shown here (no display, or only SDL's offscreen or dummy video driver).
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlVideo {
public:
    // Initialises SDL's video and opens the window; throws NoDisplay.
    explicit SdlVideo(const WindowSettings& settings);
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    void attach(const Screen& screen) { screen_ = &screen; }

    // Whether the window does not show what it should: the screen changed, or the window was
    // exposed or resized.
    bool out_of_date() const;
    void present(Ticks now);
    // Presents when out of date and a frame has passed since the last time.
    void present_if_due(Ticks now);
    Ticks last_present() const { return last_present_; }
    // The window was exposed or changed its size: everything is drawn afresh.
    void window_changed();

    void toggle_fullscreen();

    // Shows "MUSTRINA - message" in the title for a few seconds (and on standard error).
    void tell(const std::string& message, Ticks now);
    // Puts the title back once the message's time is over.
    void expire_title(Ticks now);
    // A state that the title shows for as long as it lasts ("recording into ..."), from now on in
    // place of a message; empty for none.
    void set_status(const std::string& status);

private:
    void open_window(const WindowSettings& settings);
    void create_window();
    bool changed_rows(int& first, int& last);
    void present_renderer(bool changed, int first, int last);
    void present_surface(bool changed, int first, int last);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Without a GPU the screen is drawn straight into the window's framebuffer.
    bool use_surface_ = false;
    SDL_Surface* surface_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;
    int scale_ = 1;
    const Screen* screen_ = nullptr;
    bool fullscreen_ = false;
    int windowed_w_ = 0, windowed_h_ = 0;  // the window's size before it went full screen
    Ticks title_until_ = 0;                // when the title's message goes, if it has one
    std::string status_;                   // shown in the title while there is no message
    void show_title(const std::string& message);

    std::uint64_t presented_generation_ = 0;
    bool needs_present_ = true;  // the window was exposed or resized
    bool full_redraw_ = true;
    std::vector<std::uint8_t> shown_;  // the colour indices the window shows
    Ticks last_present_ = 0;
};

}  // namespace mustrina
