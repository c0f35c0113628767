// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The 8 x 16 glyphs of the 256 code-page-437 bytes, converted from GNU Unifont at build time.
// Row 0 is the top; the most significant bit of a row byte is the leftmost pixel.
#pragma once

#include <cstdint>

namespace mustrina {

extern const std::uint8_t kFont8x16[256][16];

}  // namespace mustrina
