// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The pattern in a web page's address: "x=9&y=9&h=14&i=1&a=11&b=22&s=18" (or "tile=" with a text
// instead of "i="; "mirror=1"; "colour=0" for the colour switch off), read value by value and
// written from the program's state, so that a copied address shares the pattern.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/program.h"
#include "pattern/pattern_setup.h"

namespace mustrina {

struct PatternAddress {
    std::optional<float> x, y, h, i, a, b, s;
    std::optional<std::string> tile;  // code-page-437 bytes, 3..12 of them
    std::optional<bool> mirror;
    std::optional<bool> colour;  // the colour switch on
    // One line for each part of the address that was ignored, saying why.
    std::vector<std::string> ignored;

    bool empty() const {
        return !x && !y && !h && !i && !a && !b && !s && !tile && !mirror && !colour;
    }
};

// UTF-8 text for an address: every byte but letters, digits, "-_.~" and those of `also_plain` as
// %XX.
std::string percent_encoded(std::string_view utf8, std::string_view also_plain = {});

// The address's fragment without its "#". Each value outside what the program takes is
// ignored on its own; the others still count.
PatternAddress read_pattern_address(std::string_view fragment);

// The values of the state as an address fragment (without "#").
std::string pattern_address(const ProgramState& state);
// The same for a pattern about to start.
std::string pattern_address(const PatternSetup& setup);

// Values typed into the page's own controls: each number corrected as the dialog corrects it
// (to the nearest bound of its range, Segment first to at most Ballgr.; Farbe I silently), a
// tile text cut to 12 characters and one of 1 or 2 read as Farbe I, as the dialog reads it.
// What is not a number at all is ignored, with its line, as in an address.
PatternAddress read_explorer_values(std::string_view fragment);

// The ranges of the numbers as JSON, for the page's controls:
// {"x": [1, 40], ..., "tile": [3, 12]}.
std::string value_ranges_json();

// The pattern to start: the values given, the program's own for the others (with the colour
// switch off, the colours that it brings back). Farbe I given without a tile text clears it.
PatternSetup pattern_setup(const Program& program, const PatternAddress& pattern);
// The same from a pattern given in full (`now`) instead of a program's.
PatternSetup pattern_setup(const PatternSetup& now, const PatternAddress& pattern);

// Starts the pattern between two passes of a running program, as the dialog's values start one:
// the values given (the others kept), the switches, the sprite, and the redraw.
void start_pattern_between_passes(Program& program, const PatternAddress& pattern);

}  // namespace mustrina
