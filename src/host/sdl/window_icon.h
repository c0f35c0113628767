// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icon for its window, cut during the build from a pattern that mustrina-render
// draws (the square that is installed as the desktop icon): colour indices of the screen's
// palette, row by row, kWindowIconSize square.
#pragma once

#include <cstdint>

namespace mustrina {

extern const int kWindowIconSize;
extern const std::uint8_t kWindowIconPixels[];

}  // namespace mustrina
