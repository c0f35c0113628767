// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The window program's settings from the environment and the pictures folder, without SDL.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/sdl/window_settings.h"

using namespace mustrina;

namespace {

// --- Settings.

struct FakeEnv {
    // A name with no entry counts as unset, which is different from an entry holding an empty
    // string.
    std::map<std::string, std::string> values;
    const char* operator()(const char* name) const {
        // As with getenv, unset gives a null pointer. Otherwise the pointer leads into the string
        // held by the map, so it is good only until that entry is changed or erased.
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    }
};

// The table sets one variable per row, so a message can only be about that one. A valid row must
// be silent; an invalid one must give a single message naming the variable and leave the four
// settings at their defaults. The values that valid text turns into are checked after the loop.
TEST(WindowSettings, ValidValuesAreTakenAndInvalidOnesReportedWithTheDefault) {
    struct Case {
        const char* name;
        const char* value;
        bool valid;
    };
    // The rows sit on the edges of the ranges: scale takes 1 and 16 but not 0 or 17, volume takes
    // 0 and 100 but not -1. "2x" shows that a number followed by other text is refused whole, not
    // read as 2.
    const std::vector<Case> cases = {
        {"MUSTRINA_SCALE", "1", true},
        {"MUSTRINA_SCALE", "16", true},
        {"MUSTRINA_SCALE", "0", false},
        {"MUSTRINA_SCALE", "2x", false},
        {"MUSTRINA_SCALE", "17", false},
        {"MUSTRINA_FULLSCREEN", "1", true},
        {"MUSTRINA_FULLSCREEN", "no", true},
        {"MUSTRINA_FULLSCREEN", "maybe", false},
        {"MUSTRINA_VOLUME", "0", true},
        {"MUSTRINA_VOLUME", "100", true},
        {"MUSTRINA_VOLUME", "-1", false},
        {"MUSTRINA_VOLUME", "loud", false},
        {"MUSTRINA_SCREENSHOT_DIR", "/", true},
        {"MUSTRINA_SCREENSHOT_DIR", "/no/such/folder", false},
    };
    // The expected defaults come from a fresh object, so changing a default does not need a change
    // here.
    const WindowSettings defaults;
    for (const Case& c : cases) {
        FakeEnv env;
        env.values[c.name] = c.value;
        std::vector<std::string> messages;
        const WindowSettings s = read_window_settings(env, messages);
        EXPECT_EQ(messages.empty(), c.valid) << c.name << "=" << c.value;
        if (!c.valid) {
            // ASSERT rather than EXPECT, because the next line reads messages[0], which must
            // exist.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.name), std::string::npos) << messages[0];
            EXPECT_EQ(s.scale, defaults.scale);
            EXPECT_EQ(s.fullscreen, defaults.fullscreen);
            EXPECT_EQ(s.volume, defaults.volume);
            EXPECT_EQ(s.screenshot_dir, defaults.screenshot_dir);
        }
    }
    FakeEnv env;
    env.values = {{"MUSTRINA_SCALE", "3"}, {"MUSTRINA_FULLSCREEN", "1"}, {"MUSTRINA_VOLUME", "0"}};
    std::vector<std::string> messages;
    const WindowSettings s = read_window_settings(env, messages);
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.volume, 0);

    // A screenshot folder that cannot be used: the message names the folder used instead, by
    // its absolute name; a relative one that can be used is made absolute.
    FakeEnv gone;
    // HOME has to be a folder that does not exist too. With a real one, its pictures folder could
    // be chosen and the message would not name the current folder.
    gone.values = {{"MUSTRINA_SCREENSHOT_DIR", "/no/such/folder"}, {"HOME", "/no/such/home"}};
    messages.clear();
    read_window_settings(gone, messages);
    ASSERT_EQ(messages.size(), 1u);
    const std::string here = std::filesystem::current_path().string();
    EXPECT_NE(messages[0].find("using the pictures folder, " + here), std::string::npos)
        << messages[0];
    FakeEnv relative;
    relative.values = {{"MUSTRINA_SCREENSHOT_DIR", "."}};
    messages.clear();
    // The comparison is exact, so "." must come out as the current folder's plain name, with no
    // "/." left at its end.
    EXPECT_EQ(read_window_settings(relative, messages).screenshot_dir, here);
}

// The sources are added from the weakest to the strongest and the earlier ones stay in place, so
// each step shows that the new source wins over those before it.
TEST(WindowSettings, ScreenshotsGoToTheSettingElseThePicturesFolderElseHere) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, and it may be
    // copied into home only after the call.
    char base[] = "/tmp/mustrina-settings-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string home = base;
    const std::string xdg = home + "/xdg";
    ASSERT_EQ(mkdir(xdg.c_str(), 0755), 0);

    FakeEnv env;
    env.values["HOME"] = home;
    WindowSettings s;
    // No ~/Pictures yet: the current folder, by its name.
    EXPECT_EQ(pictures_folder(s, env), std::filesystem::current_path().string());
    ASSERT_EQ(mkdir((home + "/Pictures").c_str(), 0755), 0);
    EXPECT_EQ(pictures_folder(s, env), home + "/Pictures");
    env.values["XDG_PICTURES_DIR"] = xdg;
    EXPECT_EQ(pictures_folder(s, env), xdg);
    s.screenshot_dir = "/";
    EXPECT_EQ(pictures_folder(s, env), "/");

    // rmdir removes only empty folders, so the two inside go before base.
    rmdir((home + "/Pictures").c_str());
    rmdir(xdg.c_str());
    rmdir(base);
}

TEST(WindowSettings, UserDirsLinesAreReadAsXdgUserDirsReadsThem) {
    const std::string home = "/home/anna";
    struct Case {
        const char* text;
        const char* folder;  // "" for none
    };
    // The texts are escaped twice, once for C++ and once for the file format. In the "Meine" row
    // the file holds a backslash before each inner quote and two backslashes before 2024; the
    // result has the bare quotes and one backslash.
    const std::vector<Case> cases = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/anna/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/bilder\"", "/srv/bilder"},  // no line end at the end
        {"  XDG_PICTURES_DIR =\t\"$HOME/Bilder\"  # trailing words\n", "/home/anna/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/Meine \\\"Bilder\\\" \\\\ 2024\"\n",
         "/home/anna/Meine \"Bilder\" \\ 2024"},
        {"XDG_PICTURES_DIR=\"$HOME/$USER's\"\n", "/home/anna/$USER's"},  // nothing is expanded
        // Not lines of the form:
        {"# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""},
        {"XDG_PICTURES_DIR=$HOME/Bilder\n", ""},
        {"XDG_PICTURES_DIR=\"Bilder\"\n", ""},
        {"XDG_PICTURES_DIR=\"~/Bilder\"\n", ""},
        {"XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\n", ""},
        {"XDG_PICTURESX_DIR=\"/x\"\nXDG_PICTURES_DIRX=\"/y\"\nXDG_MUSIC_DIR=\"/z\"\n", ""},
        // The home folder itself turns the folder off.
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", ""},
        {"XDG_PICTURES_DIR=\"/home/anna/\"\n", ""},
        // The last valid line counts.
        {"XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\nXDG_PICTURES_DIR=b\n", "/b"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\r\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\r\n",
         "/home/anna/Bilder"},
    };
    // user_dir is given the file's text and the home folder as strings, so these cases need no
    // files, and /home/anna need not exist.
    for (const Case& c : cases) EXPECT_EQ(user_dir(c.text, "PICTURES", home), c.folder) << c.text;
    // Without a home folder, a path under it means nothing.
    EXPECT_EQ(user_dir("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "PICTURES", ""), "");
}

TEST(WindowSettings, ThePicturesFolderComesFromUserDirsWhenTheEnvironmentHasNone) {
    char base[] = "/tmp/mustrina-userdirs-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string home = base;
    // The ASSERT in here leaves only the lambda, not the test. Mode "w" empties an existing file,
    // which the second write to the same path below relies on.
    auto write = [](const std::string& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    // mkdir makes one level at a time, so /other must stand before /other/Fotos.
    for (const char* d : {"/.config", "/Bilder", "/Pictures", "/other", "/other/Fotos", "/env"})
        ASSERT_EQ(mkdir((home + d).c_str(), 0755), 0) << d;
    write(home + "/.config/user-dirs.dirs",
          "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    write(home + "/other/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/other/Fotos\"\n");

    const WindowSettings s;
    FakeEnv env;
    env.values["HOME"] = home;
    // Both Bilder and Pictures exist here, so this also shows that user-dirs.dirs goes before
    // ~/Pictures.
    EXPECT_EQ(pictures_folder(s, env), home + "/Bilder");
    env.values["XDG_CONFIG_HOME"] = home + "/other";
    // XDG_CONFIG_HOME changes which user-dirs.dirs is read, while $HOME inside that file still
    // means HOME.
    EXPECT_EQ(pictures_folder(s, env), home + "/other/Fotos");
    env.values["XDG_CONFIG_HOME"] = "other";  // not absolute: ignored
    EXPECT_EQ(pictures_folder(s, env), home + "/Bilder");
    env.values["XDG_PICTURES_DIR"] = "env";  // not absolute: ignored
    EXPECT_EQ(pictures_folder(s, env), home + "/Bilder");
    env.values["XDG_PICTURES_DIR"] = home + "/env";
    EXPECT_EQ(pictures_folder(s, env), home + "/env");
    // A folder named there that does not exist is passed over.
    env.values.erase("XDG_PICTURES_DIR");
    // XDG_CONFIG_HOME is still the ignored "other", so this file under ~/.config is the one read.
    write(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(pictures_folder(s, env), home + "/Pictures");

    std::remove((home + "/.config/user-dirs.dirs").c_str());
    std::remove((home + "/other/user-dirs.dirs").c_str());
    // The files had to go first, and /other/Fotos now comes before /other, since rmdir refuses a
    // folder that is not empty.
    for (const char* d : {"/.config", "/Bilder", "/Pictures", "/other/Fotos", "/other", "/env"})
        rmdir((home + d).c_str());
    rmdir(base);
}

// --- The window's scale.

TEST(WindowScale, TheWindowWithItsMeasuredFrameFitsTheUsableDesktop) {
    const DesktopArea panel_999{1280, 999};  // 1280 x 1024 less a panel of 25 rows
    // The first two numbers widen the window and the last two heighten it. At scale 2 the window
    // is 1280 x 960, and 960 + 27 + 4 = 991 rows fit in 999 but not in the 990 of the third case.
    const WindowFrame title_31{0, 0, 27, 4};
    // Here the height would fit, 960 + 26 + 4 = 990, but the width of 1280 + 4 + 4 = 1288 is over
    // 1280, so the scale drops to 1.
    const WindowFrame jwm_like{4, 4, 26, 4};
    const struct {
        // With no scale asked for, the largest that fits is taken without a message. In the last
        // case scale 4 needs 2564 x 1952 with its frame, while scale 5 would be 2400 rows high
        // before any frame, more than 2160.
        std::optional<int> asked;
        std::optional<DesktopArea> usable;
        std::optional<WindowFrame> frame;
        int scale;
        const char* message;  // the start of the message; nullptr for none
    } cases[] = {
        // A title bar of 31 rows leaves room for 960 (the old fixed reserve of 40 did not).
        {2, panel_999, title_31, 2, nullptr},
        {std::nullopt, panel_999, title_31, 2, nullptr},
        {std::nullopt, DesktopArea{1280, 990}, title_31, 1, nullptr},
        // Side borders count: a window manager shrinks a window wider than the desktop.
        {2, panel_999, jwm_like, 1,
         "MUSTRINA_SCALE=2 makes a 1280 x 960 window, 1288 x 990 with its frame, larger than the "
         "desktop's usable 1280 x 999; using scale 1, the largest that fits"},
        {3, DesktopArea{1280, 1024}, WindowFrame{}, 2,
         "MUSTRINA_SCALE=3 makes a 1920 x 1440 window, larger than the desktop's usable 1280 x "
         "1024; using scale 2, the largest that fits"},
        {2, panel_999, std::nullopt, 2, nullptr},
        {3, panel_999, std::nullopt, 2,
         "MUSTRINA_SCALE=3 makes a 1920 x 1440 window (the window manager does not tell the size "
         "of its frame), larger"},
        {2, DesktopArea{800, 600}, WindowFrame{}, 1,
         "MUSTRINA_SCALE=2 makes a 1280 x 960 window, larger than the desktop's usable 800 x 600; "
         "using scale 1, the largest that fits"},
        {2, DesktopArea{600, 400}, WindowFrame{}, 1, "MUSTRINA_SCALE=2"},
        // A desktop that does not say: the asked scale stands.
        {5, std::nullopt, std::nullopt, 5, nullptr},
        {std::nullopt, std::nullopt, std::nullopt, 1, nullptr},
        {std::nullopt, DesktopArea{3840, 2160}, WindowFrame{2, 2, 30, 2}, 4, nullptr},
    };
    for (const auto& c : cases) {
        const ScaleChoice got = choose_scale(c.asked, c.usable, c.frame);
        // A scale that was not asked for shows as 0 in the label.
        const std::string label = "asked " + std::to_string(c.asked.value_or(0)) + ", usable " +
                                  (c.usable ? std::to_string(c.usable->height) : "none");
        EXPECT_EQ(got.scale, c.scale) << label;
        if (!c.message) {
            EXPECT_EQ(got.message, "") << label;
        } else {
            // rfind from position 0 can match only at the very start, so this tests for a prefix
            // and the rest of the message is free.
            EXPECT_EQ(got.message.rfind(c.message, 0), 0u) << label << ": " << got.message;
        }
    }
    // 600 x 400 is smaller than even the 640 x 480 window of scale 1, which is still the lowest
    // scale given. The table checks only how that message starts, so its later words are looked
    // for here.
    EXPECT_NE(choose_scale(2, DesktopArea{600, 400}, WindowFrame{})
                  .message.find("though even that does not fit"),
              std::string::npos);
}

}  // namespace
