// Print Screen's pictures: the screen as the next free mustrina-NNN.png in a folder. The name is
// taken with O_EXCL before anything is written, so that no file, ours or another's, is ever
// overwritten. No SDL here.
#pragma once

#include <cstdint>
#include <string>

namespace mustrina {

struct ScreenshotResult {
    bool saved = false;
    std::string message;  // where the picture went, or why it could not be saved
};

ScreenshotResult save_screenshot(const std::string& folder, const std::uint8_t* pixels);

}  // namespace mustrina
