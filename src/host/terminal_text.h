// Messages for the terminal: whatever a user or a script typed, a message stays one line of
// text, with control bytes shown as \xNN, so that no byte from outside can move the cursor,
// set the terminal's title or split the message.
#pragma once

#include <string>
#include <string_view>

namespace mustrina {

std::string one_line(std::string_view text);

}  // namespace mustrina
