// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Print Screen's pictures without a window: numbered names that never overwrite a file, and a
// message that says where the picture went or why it could not be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/files/screenshots.h"
#include "platform/screen.h"

namespace mustrina {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "mustrina-shots-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(Screenshots, TakeTheNextFreeNumberAndNeverOverwrite) {
    TempDir dir;
    const std::vector<std::uint8_t> screen(kScreenPixels, 3);
    std::ofstream(dir.path / "mustrina-002.png") << "someone else's";
    for (const char* name : {"mustrina-001.png", "mustrina-003.png"}) {
        const ScreenshotResult r = save_screenshot(dir.path.string(), screen.data());
        EXPECT_TRUE(r.saved);
        EXPECT_EQ(r.message, "screen saved as " + (dir.path / name).string());
        EXPECT_GT(fs::file_size(dir.path / name), 0u);
    }
    std::ifstream kept(dir.path / "mustrina-002.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "someone else's");
}

// A link at a numbered name, dangling or not, is a name taken: it stays, and so does its target.
TEST(Screenshots, ALinkAtANumberedNameIsPassedOver) {
    TempDir dir;
    const std::vector<std::uint8_t> screen(kScreenPixels, 5);
    std::ofstream(dir.path / "victim") << "victim\n";
    fs::create_symlink("victim", dir.path / "mustrina-001.png");
    fs::create_symlink("nowhere", dir.path / "mustrina-002.png");
    const ScreenshotResult r = save_screenshot(dir.path.string(), screen.data());
    EXPECT_EQ(r.message, "screen saved as " + (dir.path / "mustrina-003.png").string());
    EXPECT_EQ(fs::read_symlink(dir.path / "mustrina-001.png"), "victim");
    EXPECT_EQ(fs::read_symlink(dir.path / "mustrina-002.png"), "nowhere");
    EXPECT_FALSE(fs::exists(dir.path / "nowhere"));
    std::ifstream kept(dir.path / "victim");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "victim");
}

TEST(Screenshots, AFolderThatIsNotThereIsSaidInTheMessage) {
    TempDir dir;
    const std::vector<std::uint8_t> screen(kScreenPixels, 0);
    const std::string folder = (dir.path / "gone").string();
    const ScreenshotResult r = save_screenshot(folder, screen.data());
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.message, "cannot save the screen in " + folder + ": No such file or directory");
}

}  // namespace
}  // namespace mustrina
