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

// The address's fragment without its "#". Each value outside what the program takes is
// ignored on its own; the others still count.
PatternAddress read_pattern_address(std::string_view fragment);

// The values of the state as an address fragment (without "#").
std::string pattern_address(const ProgramState& state);

// The pattern to start: the values given, the program's own for the others.
PatternSetup pattern_setup(const Program& program, const PatternAddress& pattern);

}  // namespace mustrina
