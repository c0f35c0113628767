#include "pattern/web_address.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "panels/pattern_values.h"
#include "platform/cp437.h"
#include "platform/numeric.h"

namespace mustrina {

namespace {

// %XX sequences to bytes; nullopt for a "%" without two hex digits after it.
std::optional<std::string> percent_decoded(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '%') {
            out += text[k];
            continue;
        }
        if (k + 2 >= text.size()) return std::nullopt;
        const int hi = hex(text[k + 1]), lo = hex(text[k + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        k += 2;
    }
    return out;
}

std::string percent_encoded(std::string_view utf8) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// A whole number of at most three digits in the value's range.
std::optional<float> whole_number(std::string_view text, const PatternValueRange& range) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < range.lo || value > range.hi) return std::nullopt;
    return static_cast<float>(value);
}

// Farbe I as the dialog may leave it: a number in its range, with a fraction (".5") too.
std::optional<float> fill_number(std::string_view text, const PatternValueRange& range) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    int points = 0, digits = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return std::nullopt;
    }
    if (points > 1 || digits == 0) return std::nullopt;
    const float value = std::strtof(std::string(text).c_str(), nullptr);
    if (!(value >= range.lo && value <= range.hi)) return std::nullopt;
    return value;
}

std::optional<bool> switch_value(std::string_view text) {
    if (text == "0") return false;
    if (text == "1") return true;
    return std::nullopt;
}

// As the recipe writes it, so that what is written reads back (a fraction of Farbe I too).
std::string number(float v) { return exact_number_text(v); }

// Where each value of the table goes in an address.
std::optional<float> PatternAddress::*address_field(std::string_view name) {
    constexpr std::pair<std::string_view, std::optional<float> PatternAddress::*> fields[] = {
        {"x", &PatternAddress::x}, {"y", &PatternAddress::y}, {"h", &PatternAddress::h},
        {"i", &PatternAddress::i}, {"a", &PatternAddress::a}, {"b", &PatternAddress::b},
        {"s", &PatternAddress::s}};
    for (const auto& [field_name, field] : fields)
        if (field_name == name) return field;
    return nullptr;
}

// Reads one name=value pair into p; the reason when it is ignored.
std::optional<std::string> read_pair(PatternAddress& p, std::string_view name,
                                     const std::string& value) {
    for (const PatternValueRange& range : kPatternValueRanges) {
        if (name != range.name) continue;
        const auto v = range.whole ? whole_number(value, range) : fill_number(value, range);
        if (!v)
            return (range.whole ? "it takes a whole number " : "it takes a number ") +
                   range_text(range);
        p.*address_field(range.name) = v;
        return std::nullopt;
    }
    if (name == "tile") {
        const std::string takes = "it takes " + std::to_string(kTileTextMin) + ".." +
                                  std::to_string(kTileTextMax) + " characters of code page 437";
        const auto bytes = utf8_to_cp437(value);
        if (!bytes) return takes;
        if (bytes->size() < kTileTextMin || bytes->size() > kTileTextMax)
            return takes + ", not " + std::to_string(bytes->size());
        p.tile = *bytes;
        return std::nullopt;
    }
    if (name == "mirror" || name == "colour") {
        const auto v = switch_value(value);
        if (!v) return "it takes 0 or 1";
        (name == "mirror" ? p.mirror : p.colour) = v;
        return std::nullopt;
    }
    return std::string("no such value");
}

}  // namespace

PatternAddress read_pattern_address(std::string_view fragment) {
    PatternAddress p;
    while (!fragment.empty()) {
        const std::size_t amp = fragment.find('&');
        const std::string_view part = fragment.substr(0, amp);
        fragment = amp == std::string_view::npos ? std::string_view{} : fragment.substr(amp + 1);
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        const auto name = percent_decoded(part.substr(0, eq));
        const auto value = eq == std::string_view::npos ? std::optional<std::string>{}
                                                        : percent_decoded(part.substr(eq + 1));
        // Shown as it stands in the address, which cannot hold a line break.
        const std::string shown(part);
        if (!name || !value) {
            p.ignored.push_back("'" + shown + "' ignored: not name=value");
            continue;
        }
        if (const auto why = read_pair(p, *name, *value))
            p.ignored.push_back("'" + shown + "' ignored: " + *why);
    }
    return p;
}

std::string pattern_address(const ProgramState& st) {
    // With the colour switch off the dialog's colours are the remembered ones.
    const bool off = st.colour_off == 1;
    const float i = off ? st.saved_i : st.colour_i;
    const float a = off ? st.saved_a : st.colour_a;
    std::string out =
        "x=" + number(st.param_x) + "&y=" + number(st.param_y) + "&h=" + number(st.param_h);
    if (st.tile_text.empty())
        out += "&i=" + number(i);
    else
        out += "&tile=" + percent_encoded(cp437_to_utf8(st.tile_text));
    out += "&a=" + number(a) + "&b=" + number(st.param_b) + "&s=" + number(st.param_s);
    if (st.mirror_on == 1) out += "&mirror=1";
    if (off) out += "&colour=0";
    return out;
}

PatternSetup pattern_setup(const Program& program, const PatternAddress& p) {
    PatternSetup setup{.values = program.pattern()};
    PatternValues& v = setup.values;
    if (p.x) v.x = *p.x;
    if (p.y) v.y = *p.y;
    if (p.h) v.h = *p.h;
    if (p.b) v.b = *p.b;
    if (p.s) v.s = *p.s;
    if (p.i) v.i = *p.i;
    if (p.a) v.a = *p.a;
    if (p.tile) v.tile_text = *p.tile;
    setup.mirror = p.mirror.value_or(program.state().mirror_on == 1);
    setup.colour_off = p.colour ? !*p.colour : program.state().colour_off == 1;
    return setup;
}

}  // namespace mustrina
