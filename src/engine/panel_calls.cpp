// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "engine/program.h"
#include "panels/help_panel.h"
#include "panels/info_panel.h"
#include "panels/parameter_entry.h"
#include "panels/tips_panel.h"

namespace mustrina {

// The keys' panels and the parameter dialog. Each opens modally between two passes.
void Program::show_help() {
    const Doing doing(*this, Activity::KeyWait);
    show_help_panel(m_);
}

void Program::show_tips() { show_tips_panel(m_); }

void Program::show_info() {
    const Doing doing(*this, Activity::KeyWait);
    show_info_panel(m_);
}

void Program::enter_values() {
    const Doing doing(*this, Activity::Dialog);
    set_pattern(enter_parameters(m_, pattern()));
}

}  // namespace mustrina
