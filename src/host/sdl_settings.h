// The window program's settings, read from the environment: scale, fullscreen at start, volume,
// the screenshot folder and the state file for debugging. A value that is not valid gives one
// message and the default; nothing here touches SDL.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mustrina {

struct SdlSettings {
    std::optional<int> scale;  // none: the largest whole scale that fits the desktop
    bool fullscreen = false;
    int volume = 20;             // percent; 0 leaves the audio device closed
    std::string screenshot_dir;  // empty: the pictures folder
    std::string state_file;      // empty: none
};

inline constexpr int kMaxScale = 16;

// Reads the settings through `getenv` (a name to its value, or nullptr when unset). Messages
// for values that are not valid are appended to `messages`.
SdlSettings read_sdl_settings(const std::function<const char*(const char*)>& getenv,
                              std::vector<std::string>& messages);

// Where Print Screen saves: the setting, else $XDG_PICTURES_DIR, else ~/Pictures when it is a
// folder, else the current folder.
std::string pictures_folder(const SdlSettings& settings,
                            const std::function<const char*(const char*)>& getenv);

// The settings' part of `mustrina --help`, the printer's included (read by the printer devices).
extern const char* const kSdlSettingsHelp;

}  // namespace mustrina
