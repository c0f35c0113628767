// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/screenshots.h"

#include <cstring>

#include "platform/screen.h"

namespace mustrina {

// Cuts the leading "cannot write FOLDER: " so that the folder is not named twice in the final
// sentence: for folder "shots", "cannot write shots: disk full" becomes "disk full". A message
// with any other beginning comes back whole.
std::string numbered_failure(const std::string& folder, const OutputError& e) {
    const std::string prefix = "cannot write " + folder + ": ";
    const std::string what = e.what();
    return what.starts_with(prefix) ? what.substr(prefix.size()) : what;
}

ScreenshotResult save_screenshot(const std::string& folder, const std::uint8_t* pixels,
                                 const std::vector<PngText>& texts) {
    try {
        OutputFile out = OutputFile::numbered(folder, "mustrina-", ".png");
        return {true,
                "screen saved as " + write_png(out, pixels, kScreenWidth, kScreenHeight, texts)};
    } catch (const OutputError& e) {
        return {false, "cannot save the screen in " + folder + ": " + numbered_failure(folder, e)};
    }
}

}  // namespace mustrina
