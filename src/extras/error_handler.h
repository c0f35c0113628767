// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The error handler's panel: the failure's number and what it means, an alarm, and for a printer
// that is not ready the question whether to try again. What the panel covers it puts back.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace mustrina {

enum class ErrorResolution { Retry, Resume };

// The store that holds what the panel covers: 371 x 36 pixels, cells of four bytes.
inline constexpr std::size_t kErrorPanelBytes = 1801 * 4;

// Shows the panel for failure `kind`, with `alarm` played after its frame is drawn. A printer
// failure asks, and a key other than Escape is Retry; failure 14 keeps the panel, waits for a
// key and ends the program (throws ProgramEnd); anything else is Resume.
ErrorResolution show_error_panel(Machine& m, ImageStore& panel_store, int kind,
                                 const std::function<void()>& alarm);

}  // namespace mustrina
