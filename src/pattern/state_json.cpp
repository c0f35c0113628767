#include "pattern/state_json.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/numeric.h"

namespace mustrina {

namespace {

// Every number exactly, in the form the state dump has always had.
std::string number(float v) { return exact_number_text(v, NumberForm::NineDigits); }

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

}  // namespace

std::string state_json(const ProgramState& st) {
    std::string j = "{";
    auto field = [&](const char* name, const std::string& value) {
        if (j.size() > 1) j += ", ";
        j += "\"";
        j += name;
        j += "\": " + value;
    };
    field("param_x", number(st.param_x));
    field("param_y", number(st.param_y));
    field("param_h", number(st.param_h));
    field("param_b", number(st.param_b));
    field("param_s", number(st.param_s));
    field("colour_i", number(st.colour_i));
    field("colour_a", number(st.colour_a));
    field("tile_text", json_string(cp437_to_utf8(st.tile_text)));
    field("saved_i", number(st.saved_i));
    field("saved_a", number(st.saved_a));
    field("click_on", number(st.click_on));
    field("mirror_on", number(st.mirror_on));
    field("menu_hidden", number(st.menu_hidden));
    field("colour_off", number(st.colour_off));
    field("tempo", number(st.tempo));
    field("ball_x", number(st.ball_x));
    field("ball_y", number(st.ball_y));
    field("dir_x", number(st.dir_x));
    field("dir_y", number(st.dir_y));
    field("passes", std::to_string(st.passes));
    return j + "}\n";
}

}  // namespace mustrina
