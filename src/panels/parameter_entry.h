// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The three-row dialog below the work area in which the user types new values for the seven
// numbers of a pattern: X, Y, H, Farbe I (a colour or a tile text), Farbe A, Ballgr. and Segment.
// Out-of-range numbers are clamped with a beep and shown corrected; nothing is kept between calls.
#pragma once

#include "panels/pattern_values.h"
#include "platform/machine.h"

namespace mustrina {

// Runs the dialog on text rows 26-28 until Enter in the last field, showing the values `now`,
// and returns what was entered (a field left empty keeps its value). Leaves the text colour at
// 7, or at 5 when the last field ended with a corrected value.
PatternValues enter_parameters(Machine& m, const PatternValues& now);

}  // namespace mustrina
