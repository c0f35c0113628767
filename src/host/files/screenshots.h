// Print Screen's pictures and the window's recordings: the screen as the next free
// mustrina-NNN.png (or .gif) in a folder. The name is taken with O_EXCL before anything is
// written, so that no file, ours or another's, is ever overwritten. No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/files/image_files.h"

namespace mustrina {

struct ScreenshotResult {
    bool saved = false;
    std::string message;  // where the picture went, or why it could not be saved
};

// The picture carries `texts` (its recipe, see image_files.h).
ScreenshotResult save_screenshot(const std::string& folder, const std::uint8_t* pixels,
                                 const std::vector<PngText>& texts = {});

// Takes the next free mustrina-NNN.EXTENSION in the folder (an empty file, for the caller to
// replace) and returns its path. On failure returns "", and `why` ends the sentence "cannot save
// the screen ...": "as PATH: reason" or ": FOLDER has no free numbered name".
std::string claim_numbered_file(const std::string& folder, const std::string& extension,
                                std::string& why);

}  // namespace mustrina
