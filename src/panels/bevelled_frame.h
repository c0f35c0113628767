// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The panel background of the tips, info and error panels: a cleared rectangle with a 7-pixel
// bevelled frame in a base colour (1..7) and its light partner (base + 8).
#pragma once

#include "platform/draw.h"

namespace mustrina {

void draw_bevelled_frame(Draw& draw, float x1, float y1, float x2, float y2, float thickness,
                         float colour);

}  // namespace mustrina
