// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The tips of key T: sixteen example settings of X, Y, H, B and S and the largest values, in a
// framed panel over the work area. Draws and returns at once; the parameter dialog follows while
// the table stays in view, and the redraw of the new pattern clears it.
#pragma once

#include "platform/machine.h"

namespace mustrina {

// Leaves the text colour at 3.
void show_tips_panel(Machine& m);

}  // namespace mustrina
