// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Print Screen's pictures: the screen as the next free mustrina-NNN.png in a folder, which only
// ever appears whole and never takes the place of a file, ours or another's (files/output_file.h
// claims the name). No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/files/image_files.h"
#include "host/files/output_file.h"

namespace mustrina {

struct ScreenshotResult {
    bool saved = false;
    std::string message;  // where the picture went, or why it could not be saved
};

// The picture carries `texts` (its recipe, see image_files.h).
ScreenshotResult save_screenshot(const std::string& folder, const std::uint8_t* pixels,
                                 const std::vector<PngText>& texts = {});

// The reason of an OutputError of a numbered output in `folder`, for the sentence "cannot save
// the screen in FOLDER: ...".
std::string numbered_failure(const std::string& folder, const OutputError& e);

}  // namespace mustrina
