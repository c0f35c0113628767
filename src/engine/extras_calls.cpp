// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "engine/program.h"
#include "extras/intro.h"
#include "extras/value_list.h"

namespace mustrina {

// The intro at start-up and the value list on key D.
void Program::show_intro() {
    const Doing doing(*this, Activity::Intro);
    mustrina::show_intro(m_);
}

void Program::print_values() {
    print_value_list(m_,
                     [this](const std::function<void()>& statement) { run_statement(statement); });
}

}  // namespace mustrina
