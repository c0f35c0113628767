// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The help screen of key F1: two interlocking framed panels over the work area, one with the
// keys and value ranges, one with hints on printing a pattern. Waits for any key, then puts back
// every pixel it covered, the text cursor and text colour 7.
#pragma once

#include "platform/machine.h"

namespace mustrina {

void show_help_panel(Machine& m);

}  // namespace mustrina
