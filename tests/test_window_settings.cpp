// The window program's settings from the environment and the pictures folder, without SDL.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/sdl/window_settings.h"

using namespace mustrina;

namespace {

// --- Settings.

struct FakeEnv {
    std::map<std::string, std::string> values;
    const char* operator()(const char* name) const {
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    }
};

TEST(WindowSettings, ValidValuesAreTakenAndInvalidOnesReportedWithTheDefault) {
    struct Case {
        const char* name;
        const char* value;
        bool valid;
    };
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
    const WindowSettings defaults;
    for (const Case& c : cases) {
        FakeEnv env;
        env.values[c.name] = c.value;
        std::vector<std::string> messages;
        const WindowSettings s = read_window_settings(env, messages);
        EXPECT_EQ(messages.empty(), c.valid) << c.name << "=" << c.value;
        if (!c.valid) {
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
}

TEST(WindowSettings, ScreenshotsGoToTheSettingElseThePicturesFolderElseHere) {
    char base[] = "/tmp/mustrina-settings-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string home = base;
    const std::string xdg = home + "/xdg";
    ASSERT_EQ(mkdir(xdg.c_str(), 0755), 0);

    FakeEnv env;
    env.values["HOME"] = home;
    WindowSettings s;
    EXPECT_EQ(pictures_folder(s, env), ".");  // no ~/Pictures yet
    ASSERT_EQ(mkdir((home + "/Pictures").c_str(), 0755), 0);
    EXPECT_EQ(pictures_folder(s, env), home + "/Pictures");
    env.values["XDG_PICTURES_DIR"] = xdg;
    EXPECT_EQ(pictures_folder(s, env), xdg);
    s.screenshot_dir = "/";
    EXPECT_EQ(pictures_folder(s, env), "/");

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
    for (const Case& c : cases) EXPECT_EQ(user_dir(c.text, "PICTURES", home), c.folder) << c.text;
    // Without a home folder, a path under it means nothing.
    EXPECT_EQ(user_dir("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "PICTURES", ""), "");
}

TEST(WindowSettings, ThePicturesFolderComesFromUserDirsWhenTheEnvironmentHasNone) {
    char base[] = "/tmp/mustrina-userdirs-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string home = base;
    auto write = [](const std::string& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    for (const char* d : {"/.config", "/Bilder", "/Pictures", "/other", "/other/Fotos", "/env"})
        ASSERT_EQ(mkdir((home + d).c_str(), 0755), 0) << d;
    write(home + "/.config/user-dirs.dirs",
          "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    write(home + "/other/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/other/Fotos\"\n");

    const WindowSettings s;
    FakeEnv env;
    env.values["HOME"] = home;
    EXPECT_EQ(pictures_folder(s, env), home + "/Bilder");
    env.values["XDG_CONFIG_HOME"] = home + "/other";
    EXPECT_EQ(pictures_folder(s, env), home + "/other/Fotos");
    env.values["XDG_CONFIG_HOME"] = "other";  // not absolute: ignored
    EXPECT_EQ(pictures_folder(s, env), home + "/Bilder");
    env.values["XDG_PICTURES_DIR"] = "env";  // not absolute: ignored
    EXPECT_EQ(pictures_folder(s, env), home + "/Bilder");
    env.values["XDG_PICTURES_DIR"] = home + "/env";
    EXPECT_EQ(pictures_folder(s, env), home + "/env");
    // A folder named there that does not exist is passed over.
    env.values.erase("XDG_PICTURES_DIR");
    write(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(pictures_folder(s, env), home + "/Pictures");

    std::remove((home + "/.config/user-dirs.dirs").c_str());
    std::remove((home + "/other/user-dirs.dirs").c_str());
    for (const char* d : {"/.config", "/Bilder", "/Pictures", "/other/Fotos", "/other", "/env"})
        rmdir((home + d).c_str());
    rmdir(base);
}

}  // namespace
