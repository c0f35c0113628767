// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Messages for the terminal: whatever a user or a script typed, a message stays one line of
// text, with control bytes shown as \xNN (C0, DEL, the C1 controls U+0080..U+009F byte for byte,
// and every byte that is no part of a UTF-8 character), so that no byte from outside can move the
// cursor, set the terminal's title or split the message.
#pragma once

#include <string>
#include <string_view>

namespace mustrina {

std::string one_line(std::string_view text);

}  // namespace mustrina
