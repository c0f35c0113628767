// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/window_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <fstream>

namespace mustrina {

// Turns text from the environment into checked settings, finds the folder for saved pictures and
// works out the window's scale. Each setting starts at its default and is replaced only by a value
// that passes its check; a failed check adds a message and leaves the default. The picture folder
// comes from a chain of candidates, each tested on disk, which is also walked while reading so
// that a message can name the fallback. The scale is plain arithmetic on sizes the caller has
// measured. Nothing is remembered between calls, so the caller keeps the settings and passes them
// back in.
const char* const kWindowSettingsHelp = R"(Settings (environment variables):
  MUSTRINA_SCALE=N           whole-number scale of the 640 x 480 screen, 1..16 (default: the
                             largest whose window, frame included, fits the desktop less its
                             panels; one that does not fit is reduced to it, with a message)
  MUSTRINA_FULLSCREEN=1      start in desktop fullscreen (0 or 1, default 0); Alt+Enter toggles
  MUSTRINA_VOLUME=N          volume in percent, 0..100 (default 20); 0 mutes and opens no audio
                             device
  MUSTRINA_SCREENSHOT_DIR=D  where Print Screen saves (default: the desktop's pictures folder,
                             $XDG_PICTURES_DIR or the one in ~/.config/user-dirs.dirs, else
                             ~/Pictures, else the current folder)
  MUSTRINA_PRINTER=WHERE     where key D prints: a printer device (default /dev/lp0; a USB
                             printer is /dev/usb/lp0), file:PATH (appended to) or
                             command:PROGRAM ARG... (its standard input, started without a
                             shell, e.g. command:lp -o raw)
  MUSTRINA_STATE_FILE=F      debugging aid: whenever the program starts to wait for a key, the
                             program state is written to F as JSON
SDL's own variables work as usual, e.g. SDL_VIDEODRIVER, SDL_AUDIODRIVER, SDL_RENDER_DRIVER.
A value that is not valid is reported on standard error and the default is used.
)";

namespace {

// The current folder by its name, so that every message says where a picture went.
std::string current_folder() {
    char here[4096];
    // getcwd fails when the name does not fit the buffer or the folder has been removed; "." still
    // names a usable relative path then.
    return ::getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

// A relative folder under the current one, without the "./" that would show in every message.
std::string absolute_folder(std::string relative) {
    while (relative.compare(0, 2, "./") == 0) relative.erase(0, 2);
    while (relative.size() > 1 && relative.back() == '/') relative.pop_back();
    // "./shots/" has become "shots" by now and gets the current folder in front; "./" has become
    // empty and "." is left as it is, and both mean the current folder itself.
    return relative.empty() || relative == "." ? current_folder()
                                               : current_folder() + "/" + relative;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    // The empty path is refused first, so callers can pass "" for a candidate that does not exist.
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<int> whole_number(const std::string& text, int lo, int hi) {
    int value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be the number: "3x" stops before the end, " 3" and "+3" do not parse,
    // and a number too large for an int sets ec. "-1" parses but falls below lo.
    if (ec != std::errc() || ptr != end || value < lo || value > hi) return std::nullopt;
    return value;
}

std::optional<bool> switch_value(std::string text) {
    // tolower is defined only for unsigned char values and EOF, so a byte above 127 must not reach
    // it as a negative char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "1" || text == "yes" || text == "true" || text == "on") return true;
    if (text == "0" || text == "no" || text == "false" || text == "off") return false;
    return std::nullopt;
}

}  // namespace

WindowSettings read_window_settings(const std::function<const char*(const char*)>& getenv,
                                    std::vector<std::string>& messages) {
    WindowSettings s;
    // Tells unset (nullopt) from set but empty. The callers below treat both alike: an empty
    // variable keeps the default without a message.
    auto value = [&](const char* name) -> std::optional<std::string> {
        const char* v = getenv(name);
        if (!v) return std::nullopt;
        return std::string(v);
    };
    auto invalid = [&](const char* name, const std::string& text, const char* accepts,
                       const char* fallback) {
        messages.push_back(std::string(name) + "='" + text + "' is not valid: it accepts " +
                           accepts + "; using " + fallback);
    };

    if (auto v = value("MUSTRINA_SCALE"); v && !v->empty()) {
        if (auto n = whole_number(*v, 1, kMaxScale))
            s.scale = *n;
        else
            invalid("MUSTRINA_SCALE", *v, "a whole number 1..16",
                    "the largest scale that fits the desktop");
    }
    if (auto v = value("MUSTRINA_FULLSCREEN"); v && !v->empty()) {
        if (auto b = switch_value(*v))
            s.fullscreen = *b;
        else
            invalid("MUSTRINA_FULLSCREEN", *v, "0 or 1", "0, a window");
    }
    if (auto v = value("MUSTRINA_VOLUME"); v && !v->empty()) {
        if (auto n = whole_number(*v, 0, 100))
            s.volume = *n;
        else
            invalid("MUSTRINA_VOLUME", *v, "a whole number 0..100", "20");
    }
    if (auto v = value("MUSTRINA_SCREENSHOT_DIR"); v && !v->empty()) {
        // The check runs on the path as given, relative to the current folder; the absolute form
        // is stored so that a later change of folder does not matter. In the failing branch
        // s.screenshot_dir is still empty, so pictures_folder skips the setting and returns the
        // real fallback for the message.
        if (is_folder(*v))
            s.screenshot_dir = v->front() == '/' ? *v : absolute_folder(*v);
        else
            invalid("MUSTRINA_SCREENSHOT_DIR", *v, "an existing folder",
                    ("the pictures folder, " + pictures_folder(s, getenv)).c_str());
    }
    // Taken as it is, with no check that the file can be written.
    if (auto v = value("MUSTRINA_STATE_FILE"); v && !v->empty()) s.state_file = *v;
    return s;
}

std::string user_dir(std::string_view text, std::string_view name, const std::string& home) {
    std::string found;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without a newline is still handled: substr(0, npos) takes all of it, and the
        // empty rest ends the loop.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);

        auto skip_blanks = [&] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
        };
        // Consumes the word only on a match. A line that fails halfway can simply be dropped,
        // because line is a separate view and text has already moved on.
        auto take = [&](std::string_view word) {
            if (line.substr(0, word.size()) != word) return false;
            line.remove_prefix(word.size());
            return true;
        };
        skip_blanks();
        if (!take("XDG_") || !take(name) || !take("_DIR")) continue;
        skip_blanks();
        if (!take("=")) continue;
        skip_blanks();
        if (!take("\"")) continue;
        std::string path;
        if (take("$HOME/")) {
            // Without a home folder the path cannot be completed, so the line is ignored and an
            // earlier match stands.
            if (home.empty()) continue;
            path = home + "/";
        } else if (line.empty() || line.front() != '/') {
            continue;  // only absolute paths and paths under the home folder
        }
        bool closed = false;
        while (!line.empty()) {
            char c = line.front();
            line.remove_prefix(1);
            if (c == '"') {
                closed = true;
                break;
            }
            // A backslash makes the next character literal, so \" adds a quote to the path instead
            // of ending it.
            if (c == '\\' && !line.empty()) {
                c = line.front();
                line.remove_prefix(1);
            }
            path += c;
        }
        // A line without its closing quote is dropped and does not replace an earlier good one.
        if (closed) found = path;
    }
    auto trimmed = [](std::string p) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    };
    // Compared without trailing slashes: with home /home/u, the line "$HOME/" gives /home/u/,
    // which counts as the home folder.
    if (!found.empty() && !home.empty() && trimmed(found) == trimmed(home)) return "";
    return found;
}

ScaleChoice choose_scale(std::optional<int> asked, std::optional<DesktopArea> usable,
                         std::optional<WindowFrame> frame) {
    constexpr int kWidth = 640, kHeight = 480;
    // With no area to measure against, the asked scale is returned unchecked and without a
    // message.
    if (!usable) return {asked.value_or(1), ""};
    const WindowFrame f = frame.value_or(WindowFrame{});
    // The whole window, frame included: a window manager shrinks a window that would not fit,
    // and the screen would then be shown at a smaller scale than the one chosen.
    const auto fits = [&](int s) {
        return kWidth * s + f.left + f.right <= usable->width &&
               kHeight * s + f.top + f.bottom <= usable->height;
    };
    // Scale 1 is the floor and is not tested here. Stopping at the first failure is enough, since
    // a larger scale never fits where a smaller one does not. Example: in 1920 x 1040 with a
    // 30-pixel title bar, scale 2 needs 1280 x 990 and fits, scale 3 needs 1920 x 1470 and does
    // not, so largest is 2.
    int largest = 1;
    while (largest < kMaxScale && fits(largest + 1)) ++largest;
    if (!asked) return {largest, ""};
    if (fits(*asked)) return {*asked, ""};
    const int s = *asked;
    std::string m = "MUSTRINA_SCALE=" + std::to_string(s) + " makes a " +
                    std::to_string(kWidth * s) + " x " + std::to_string(kHeight * s) + " window";
    // A known frame of zero size adds nothing to the message; only an unknown one is mentioned as
    // such.
    if (frame && f.left + f.right + f.top + f.bottom > 0)
        m += ", " + std::to_string(kWidth * s + f.left + f.right) + " x " +
             std::to_string(kHeight * s + f.top + f.bottom) + " with its frame";
    else if (!frame)
        m += " (the window manager does not tell the size of its frame)";
    m += ", larger than the desktop's usable " + std::to_string(usable->width) + " x " +
         std::to_string(usable->height) + "; using scale " + std::to_string(largest);
    // The second ending comes when not even scale 1 fits, as on a 640 x 400 area; the message may
    // then name the same scale that was asked for.
    m += fits(largest) ? ", the largest that fits" : ", though even that does not fit";
    return {largest, m};
}

namespace {

// A file small enough to be a settings file, whole; empty when it cannot be read.
std::string small_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, and gcount tells how much arrived. It is
    // 0 for a file that did not open, which gives the empty text. Anything past 64 KiB is not
    // read.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

std::string pictures_folder(const WindowSettings& settings,
                            const std::function<const char*(const char*)>& getenv) {
    // Not tested again here: read_window_settings stores only a path that was a folder at that
    // time.
    if (!settings.screenshot_dir.empty()) return settings.screenshot_dir;
    // The XDG variables hold absolute paths; any other value is to be ignored.
    auto absolute = [&](const char* name) -> std::string {
        const char* v = getenv(name);
        return v && v[0] == '/' ? v : "";
    };
    const char* home_value = getenv("HOME");
    const std::string home = home_value ? home_value : "";
    if (const std::string xdg = absolute("XDG_PICTURES_DIR"); is_folder(xdg)) return xdg;
    std::string config = absolute("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        // A missing file, a missing entry and an entry naming the home folder all give an empty
        // dir, which is_folder refuses, so the search goes on to the Pictures folder under home.
        const std::string dir = user_dir(small_file(config + "/user-dirs.dirs"), "PICTURES", home);
        if (is_folder(dir)) return dir;
    }
    if (!home.empty() && is_folder(home + "/Pictures")) return home + "/Pictures";
    return current_folder();
}

}  // namespace mustrina
