// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The value list: one printed page with a blank ruled form on which the user writes down the
// values of the patterns worth keeping. Every printout is the same page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace mustrina {

// Runs one printed line as a statement that the error handler may carry out again from its start.
using StatementRunner = std::function<void(const std::function<void()>&)>;

// Sends the 60 lines and the form feed, each line (margin and text) as one statement, and ends
// the printout with the form feed's line; a printout that the device loses as a whole there is
// sent again from the top.
void print_value_list(Machine& m, const StatementRunner& run_statement);

// The footer's contact: a setting of this program, 50 characters, name, street and town
// separated by a comma and two blanks (UTF-8 here). The default is fictitious.
const std::string& value_list_contact();

// One line of the page: the margin (empty or ten blanks) and the text, code-page-437 bytes.
struct PrintedLine {
    std::string margin;
    std::string text;
};
// The page as it is sent, line by line (for the tests and the tools).
std::vector<PrintedLine> value_list_page();

}  // namespace mustrina
