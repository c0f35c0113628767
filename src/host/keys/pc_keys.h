// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What a PC keyboard's BIOS delivers: the named keys with their Shift, Ctrl and Alt variants, the
// keypad, and the scan codes of the letter and digit keys. Key scripts and the window's keyboard
// both read these tables, so a key typed and the same key scripted give the same bytes.
#pragma once

#include <array>

#include "platform/input.h"

namespace mustrina {

struct PcKey {
    const char* name;
    // The key's codes plain, with Shift, with Ctrl, with Alt: a byte (>= 0) or an extended key
    // (-scan code); 0 where the PC keyboard gives nothing.
    int plain, shift, ctrl, alt;
};

constexpr int pc_ext(int scan) { return -scan; }

// The same code as a key string; empty for 0 (nothing).
inline KeyString pc_code_key(int code) {
    if (code == 0) return {};
    if (code < 0) return extended_key(-code);
    return KeyString(1, static_cast<char>(code));
}

inline constexpr std::array<PcKey, 27> kPcNamedKeys = {{
    {"Esc", 27, 27, 27, pc_ext(1)},
    {"Enter", 13, 13, 10, pc_ext(28)},
    {"Space", 32, 32, 32, 32},
    {"Backspace", 8, 8, 127, pc_ext(14)},
    {"Tab", 9, pc_ext(15), pc_ext(148), pc_ext(165)},
    {"Up", pc_ext(72), pc_ext(72), pc_ext(141), pc_ext(152)},
    {"Down", pc_ext(80), pc_ext(80), pc_ext(145), pc_ext(160)},
    {"Left", pc_ext(75), pc_ext(75), pc_ext(115), pc_ext(155)},
    {"Right", pc_ext(77), pc_ext(77), pc_ext(116), pc_ext(157)},
    {"Home", pc_ext(71), pc_ext(71), pc_ext(119), pc_ext(151)},
    {"End", pc_ext(79), pc_ext(79), pc_ext(117), pc_ext(159)},
    {"PgUp", pc_ext(73), pc_ext(73), pc_ext(132), pc_ext(153)},
    {"PgDn", pc_ext(81), pc_ext(81), pc_ext(118), pc_ext(161)},
    {"Ins", pc_ext(82), pc_ext(82), pc_ext(146), pc_ext(162)},
    {"Del", pc_ext(83), pc_ext(83), pc_ext(147), pc_ext(163)},
    {"F1", pc_ext(59), pc_ext(84), pc_ext(94), pc_ext(104)},
    {"F2", pc_ext(60), pc_ext(85), pc_ext(95), pc_ext(105)},
    {"F3", pc_ext(61), pc_ext(86), pc_ext(96), pc_ext(106)},
    {"F4", pc_ext(62), pc_ext(87), pc_ext(97), pc_ext(107)},
    {"F5", pc_ext(63), pc_ext(88), pc_ext(98), pc_ext(108)},
    {"F6", pc_ext(64), pc_ext(89), pc_ext(99), pc_ext(109)},
    {"F7", pc_ext(65), pc_ext(90), pc_ext(100), pc_ext(110)},
    {"F8", pc_ext(66), pc_ext(91), pc_ext(101), pc_ext(111)},
    {"F9", pc_ext(67), pc_ext(92), pc_ext(102), pc_ext(112)},
    {"F10", pc_ext(68), pc_ext(93), pc_ext(103), pc_ext(113)},
    {"F11", pc_ext(133), pc_ext(135), pc_ext(137), pc_ext(139)},
    {"F12", pc_ext(134), pc_ext(136), pc_ext(138), pc_ext(140)},
}};

// The keypad's own keys. Its digit keys double as the cursor keys above (7 Home, 8 Up, 9 PgUp,
// 4 Left, 6 Right, 1 End, 2 Down, 3 PgDn, 0 Ins, . Del) when NumLock is off or Shift inverts it;
// otherwise they type their digit. With Alt held they compose a character code instead.
inline constexpr std::array<PcKey, 6> kPcKeypadKeys = {{
    {"KP5", 0, 0, pc_ext(143), 0},
    {"KP/", '/', '/', pc_ext(149), pc_ext(164)},
    {"KP*", '*', '*', pc_ext(150), pc_ext(55)},
    {"KP-", '-', '-', pc_ext(142), pc_ext(74)},
    {"KP+", '+', '+', pc_ext(144), pc_ext(78)},
    {"KPEnter", 13, 13, 10, pc_ext(166)},
}};

// Scan codes of the letter keys A..Z.
inline constexpr std::array<int, 26> kPcLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

// Alt with a digit key gives its own scan codes, 120 for 1 up to 129 for 0; Alt with - and =
// gives 130 and 131.
constexpr int pc_alt_digit_scan(char digit) { return digit == '0' ? 129 : 120 + (digit - '1'); }
inline constexpr int kPcAltMinusScan = 130;
inline constexpr int kPcAltEqualsScan = 131;

}  // namespace mustrina
