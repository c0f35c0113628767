// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program state as one JSON object, for replays and bug reports.
#pragma once

#include <string>

#include "engine/program_state.h"

namespace mustrina {

std::string state_json(const ProgramState& state);

}  // namespace mustrina
