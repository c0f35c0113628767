// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "pattern/state_json.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/numeric.h"

namespace mustrina {

namespace {

// Every number exactly, in the form the state dump has always had.
std::string number(float v) { return exact_number_text(v, NumberForm::NineDigits); }

// Expects UTF-8 and passes bytes from 0x80 up unchanged. The loop variable must be unsigned: as
// negative values those bytes would fall below 0x20 and be escaped as control characters.
std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The numbers in the order the dump has always had, the tile text after colour_a.
struct NumberField {
    const char* name;
    // All these fields are floats, the switches included, so a switch is dumped as a number and
    // not as true or false.
    float ProgramState::*field;
};

// Two tables, because the tile text between them is a string and cannot be reached through a float
// member pointer. Moving an entry changes the order of the dump.
constexpr NumberField kBefore[] = {
    {"param_x", &ProgramState::param_x},  {"param_y", &ProgramState::param_y},
    {"param_h", &ProgramState::param_h},  {"param_b", &ProgramState::param_b},
    {"param_s", &ProgramState::param_s},  {"colour_i", &ProgramState::colour_i},
    {"colour_a", &ProgramState::colour_a}};
constexpr NumberField kAfter[] = {{"saved_i", &ProgramState::saved_i},
                                  {"saved_a", &ProgramState::saved_a},
                                  {"click_on", &ProgramState::click_on},
                                  {"mirror_on", &ProgramState::mirror_on},
                                  {"menu_hidden", &ProgramState::menu_hidden},
                                  {"colour_off", &ProgramState::colour_off},
                                  {"tempo", &ProgramState::tempo},
                                  {"ball_x", &ProgramState::ball_x},
                                  {"ball_y", &ProgramState::ball_y},
                                  {"dir_x", &ProgramState::dir_x},
                                  {"dir_y", &ProgramState::dir_y}};

}  // namespace

std::string state_json(const ProgramState& st) {
    std::string j = "{";
    // The value goes in as it stands, so the caller must hand over finished JSON: a number, or a
    // string already quoted by json_string. Names are not escaped either. A length of 1 means only
    // the opening brace is there, so the first field gets no comma.
    auto field = [&](const char* name, const std::string& value) {
        if (j.size() > 1) j += ", ";
        j += "\"";
        j += name;
        j += "\": " + value;
    };
    for (const NumberField& f : kBefore) field(f.name, number(st.*f.field));
    // Converted to UTF-8 before the escaping, since json_string would pass raw code page bytes
    // from 0x80 up straight into the output.
    field("tile_text", json_string(cp437_to_utf8(st.tile_text)));
    for (const NumberField& f : kAfter) field(f.name, number(st.*f.field));
    field("passes", std::to_string(st.passes));
    // Counted as a picture's recipe counts them: the passes that stamped since the redraw.
    field("pattern_passes",
          std::to_string(st.drawn.drawn ? st.stamped - st.drawn.stamped_before : 0));
    return j + "}\n";
}

}  // namespace mustrina
