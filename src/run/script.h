// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Key scripts for the headless program: one command per line (wait, key, type, shot, state,
// record, stop, end), parsed completely before anything runs, with PC key names turned into key
// strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"

namespace mustrina {

struct ScriptCommand {
    enum class Kind { Wait, Keys, Shot, State, Record, Stop, End };
    Kind kind = Kind::Wait;
    int line = 0;
    Ticks duration = 0;           // Wait
    std::vector<KeyString> keys;  // Keys: typed one after another, at the same moment
    std::string path;             // Shot, State, Record
};

// The message is one line: bytes from the script are shown escaped.
struct ScriptError : std::runtime_error {
    ScriptError(int line_number, const std::string& message);
    int line;
};

// What one script may ask for. A script is held in memory whole and each typed key queued, so
// its size is bounded; its waits must add up to a time that the virtual clock can reach.
inline constexpr std::size_t kMaxScriptBytes = 1 << 20;
inline constexpr std::size_t kMaxScriptLineBytes = 4096;
inline constexpr std::int64_t kMaxScriptSeconds = 1'000'000'000;
inline constexpr Ticks kMaxScriptTime = kMaxScriptSeconds * kTicksPerSecond;

// Throws ScriptError naming the first bad line: a line that is not a command, a line longer
// than kMaxScriptLineBytes, the line at which the text passes kMaxScriptBytes, the wait at
// which the waits add up to more than kMaxScriptTime, a record while a recording goes on, or a
// stop without one.
std::vector<ScriptCommand> parse_script(std::string_view text);

// A key as a PC keyboard gives it: "a", "ä", "Esc", "F1", "Shift+Tab", "Ctrl+A", "Alt+F1",
// "byte N", "ext N". Throws std::invalid_argument with a message on a bad name.
KeyString parse_key_name(std::string_view name);

// Seconds with up to nine decimals, exactly, as host ticks. Throws std::invalid_argument.
Ticks parse_seconds(std::string_view text);

}  // namespace mustrina
