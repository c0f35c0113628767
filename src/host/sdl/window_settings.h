// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The window program's settings, read from the environment: scale, fullscreen at start, volume,
// the screenshot folder (and the desktop's pictures folder) and the state file for debugging. A
// value that is not valid gives one message and the default; nothing here touches SDL.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mustrina {

struct WindowSettings {
    std::optional<int> scale;  // none: the largest whole scale that fits the desktop
    bool fullscreen = false;
    int volume = 20;             // percent; 0 leaves the audio device closed
    std::string screenshot_dir;  // empty: the pictures folder
    std::string state_file;      // empty: none
};

inline constexpr int kMaxScale = 16;

// Reads the settings through `getenv` (a name to its value, or nullptr when unset). Messages
// for values that are not valid are appended to `messages`.
WindowSettings read_window_settings(const std::function<const char*(const char*)>& getenv,
                                    std::vector<std::string>& messages);

// Where Print Screen saves: the setting, else the pictures folder of the XDG user dirs (the
// environment's $XDG_PICTURES_DIR, else the one in $XDG_CONFIG_HOME/user-dirs.dirs, by default
// ~/.config/user-dirs.dirs), else ~/Pictures; each only when it is a folder; else the current
// folder, by its absolute name. A relative setting is made absolute when it is read.
std::string pictures_folder(const WindowSettings& settings,
                            const std::function<const char*(const char*)>& getenv);

// The folder XDG_<name>_DIR in the text of a user-dirs.dirs file, as xdg-user-dirs reads it: a
// line XDG_NAME_DIR="$HOME/path" or XDG_NAME_DIR="/path" (a backslash takes the next character
// as it is), the last such line counting; other lines are ignored. Empty when there is none, and
// for the home folder itself, which is how a folder is turned off there.
std::string user_dir(std::string_view text, std::string_view name, const std::string& home);

// The window's scale, from the desktop's usable area (the screen less the panels) and the frame
// that the window manager puts around the window, both in pixels.
struct DesktopArea {
    int width = 0, height = 0;
};
struct WindowFrame {
    int left = 0, right = 0, top = 0, bottom = 0;
};
struct ScaleChoice {
    int scale = 1;
    std::string message;  // why MUSTRINA_SCALE was not taken; empty when it was, or not given
};
// The largest whole scale whose window, frame included, fits the usable area (1 where none
// does), or the asked one where it fits. Without a usable area (the desktop does not say) the
// asked scale stands, else 1. Without a frame (the window manager does not say) the window is
// measured without it, and the message says so.
ScaleChoice choose_scale(std::optional<int> asked, std::optional<DesktopArea> usable,
                         std::optional<WindowFrame> frame);

// The settings' part of `mustrina --help`, the printer's included (read by the printer devices).
extern const char* const kWindowSettingsHelp;

}  // namespace mustrina
