// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <new>

#include "engine/program.h"
#include "platform/failure.h"

namespace mustrina {

// The error handler's panel, with the program's own store for what it covers and its alarm.
ErrorResolution Program::handle_error(int kind) {
    const Doing doing(*this, Activity::KeyWait);
    return show_error_panel(m_, error_panel_image_, kind, [this] { play_effect(5); });
}

void Program::run_statement(const std::function<void()>& statement) {
    for (;;) {
        int kind;
        try {
            statement();
            return;
        } catch (const Failure& failure) {
            kind = failure.kind;
        } catch (const std::bad_alloc&) {
            kind = static_cast<int>(ErrorKind::OutOfStringSpace);
        }
        // The handler runs outside the catch block, so that the failed statement has fully
        // unwound before the panel is drawn and a retry starts from a clean slate.
        if (handle_error(kind) != ErrorResolution::Retry) throw ResumeLoop{};
    }
}

}  // namespace mustrina
