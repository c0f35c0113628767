// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "pattern/web_address.h"

#include <algorithm>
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

// A whole number as typed (a sign and digits, at most nine of them).
std::optional<long> typed_number(std::string_view text) {
    std::size_t k = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (k == text.size() || text.size() - k > 9) return std::nullopt;
    long value = 0;
    for (std::size_t n = k; n < text.size(); ++n) {
        if (text[n] < '0' || text[n] > '9') return std::nullopt;
        value = value * 10 + (text[n] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// Farbe I read as the dialog reads an entry of one or two characters: a number where it begins
// with one, else 0; then held to its range.
float fill_entry(const std::string& text) {
    const PatternValueRange& range = pattern_value_range("i");
    const float v = std::strtof(text.c_str(), nullptr);
    return std::clamp(std::isfinite(v) ? v : 0.0f, range.lo, range.hi);
}

std::optional<std::string> read_pair(PatternAddress& p, std::string_view name,
                                     const std::string& value);

// Reads one name=value pair into p with the dialog's corrections; the reason when it is ignored.
// Segment's bound of Ballgr. is applied once all are read.
std::optional<std::string> read_corrected_pair(PatternAddress& p, std::string_view name,
                                               const std::string& value) {
    for (const PatternValueRange& range : kPatternValueRanges) {
        if (name != range.name) continue;
        if (!range.whole) {
            if (value.empty()) return "it takes a number " + range_text(range);
            p.*address_field(range.name) = fill_entry(value);
            return std::nullopt;
        }
        const auto v = typed_number(value);
        if (!v) return "it takes a whole number " + range_text(range);
        p.*address_field(range.name) = std::clamp(static_cast<float>(*v), range.lo, range.hi);
        return std::nullopt;
    }
    if (name == "tile") {
        if (value.empty()) return std::nullopt;  // no tile text: Farbe I fills the ball
        const auto bytes = utf8_to_cp437(value);
        if (!bytes) return std::string("it takes characters of code page 437");
        if (bytes->size() < kTileTextMin) {
            // One or two characters are Farbe I, as the dialog reads them.
            p.i = fill_entry(*bytes);
            p.tile.reset();
            return std::nullopt;
        }
        p.tile = bytes->substr(0, kTileTextMax);
        return std::nullopt;
    }
    return read_pair(p, name, value);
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

// Each name=value part of a fragment, given to `read` with its name and value decoded; a part
// that `read` refuses, or that is not name=value, is ignored with the reason, shown as it stands
// in the address (which cannot hold a line break).
template <typename Reader>
void read_pairs(PatternAddress& p, std::string_view fragment, Reader read) {
    while (!fragment.empty()) {
        const std::size_t amp = fragment.find('&');
        const std::string_view part = fragment.substr(0, amp);
        fragment = amp == std::string_view::npos ? std::string_view{} : fragment.substr(amp + 1);
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        const auto name = percent_decoded(part.substr(0, eq));
        const auto value = eq == std::string_view::npos ? std::optional<std::string>{}
                                                        : percent_decoded(part.substr(eq + 1));
        const std::string shown(part);
        if (!name || !value) {
            p.ignored.push_back("'" + shown + "' ignored: not name=value");
            continue;
        }
        if (const auto why = read(p, *name, *value))
            p.ignored.push_back("'" + shown + "' ignored: " + *why);
    }
}

}  // namespace

std::string percent_encoded(std::string_view utf8, std::string_view also_plain) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                           also_plain.find(static_cast<char>(c)) != std::string_view::npos;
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

PatternAddress read_pattern_address(std::string_view fragment) {
    PatternAddress p;
    read_pairs(p, fragment, read_pair);
    return p;
}

std::string pattern_address(const PatternSetup& setup) {
    const PatternValues& v = setup.values;
    std::string out = "x=" + number(v.x) + "&y=" + number(v.y) + "&h=" + number(v.h);
    if (v.tile_text.empty())
        out += "&i=" + number(v.i);
    else
        out += "&tile=" + percent_encoded(cp437_to_utf8(v.tile_text));
    out += "&a=" + number(v.a) + "&b=" + number(v.b) + "&s=" + number(v.s);
    if (setup.mirror) out += "&mirror=1";
    if (setup.colour_off) out += "&colour=0";
    return out;
}

std::string pattern_address(const ProgramState& st) {
    // With the colour switch off the dialog's colours are the remembered ones.
    const bool off = st.colour_off == 1;
    PatternSetup setup;
    setup.values = {.x = st.param_x,
                    .y = st.param_y,
                    .h = st.param_h,
                    .i = off ? st.saved_i : st.colour_i,
                    .a = off ? st.saved_a : st.colour_a,
                    .b = st.param_b,
                    .s = st.param_s,
                    .tile_text = st.tile_text};
    setup.mirror = st.mirror_on == 1;
    setup.colour_off = off;
    return pattern_address(setup);
}

PatternAddress read_explorer_values(std::string_view fragment) {
    // Read as an address first, with the ranges left open, then corrected field by field.
    PatternAddress p;
    read_pairs(p, fragment, read_corrected_pair);
    // Segment after Ballgr., as the dialog asks them: first not above Ballgr., then its range.
    for (const PatternValueRange& range : kPatternValueRanges) {
        std::optional<float>& v = p.*address_field(range.name);
        if (!v || !range.at_most_b) continue;
        if (p.b && *v > *p.b) v = p.b;
        v = std::clamp(*v, range.lo, range.hi);
    }
    return p;
}

std::string value_ranges_json() {
    std::string out = "{";
    auto range = [&out](std::string_view name, long lo, long hi) {
        if (out.size() > 1) out += ", ";
        out += '"';
        out += name;
        out += "\": [";
        out += std::to_string(lo);
        out += ", ";
        out += std::to_string(hi);
        out += ']';
    };
    for (const PatternValueRange& r : kPatternValueRanges)
        range(r.name, static_cast<long>(r.lo), static_cast<long>(r.hi));
    range("tile", static_cast<long>(kTileTextMin), static_cast<long>(kTileTextMax));
    return out + "}";
}

PatternSetup pattern_setup(const PatternSetup& now, const PatternAddress& p) {
    PatternSetup setup = now;
    PatternValues& v = setup.values;
    if (p.x) v.x = *p.x;
    if (p.y) v.y = *p.y;
    if (p.h) v.h = *p.h;
    if (p.b) v.b = *p.b;
    if (p.s) v.s = *p.s;
    if (p.i) v.i = *p.i;
    if (p.a) v.a = *p.a;
    if (p.i && !p.tile) v.tile_text.clear();
    if (p.tile) v.tile_text = *p.tile;
    if (p.mirror) setup.mirror = *p.mirror;
    if (p.colour) setup.colour_off = !*p.colour;
    return setup;
}

PatternSetup pattern_setup(const Program& program, const PatternAddress& p) {
    const ProgramState& st = program.state();
    PatternSetup now{
        .values = program.pattern(), .mirror = st.mirror_on == 1, .colour_off = st.colour_off == 1};
    if (now.colour_off) {
        now.values.i = st.saved_i;
        now.values.a = st.saved_a;
    }
    return pattern_setup(now, p);
}

void start_pattern_between_passes(Program& program, const PatternAddress& pattern) {
    // An address describes a whole pattern: the switches it leaves out are at their defaults.
    PatternAddress whole = pattern;
    if (!whole.mirror) whole.mirror = false;
    if (!whole.colour) whole.colour = true;
    const PatternSetup setup = pattern_setup(program, whole);
    // With the colour switch on, the values given become the remembered colours, as after the
    // dialog; the switch is then set as asked.
    if (program.state().colour_off == 1) program.colour_switch();
    start_pattern(program, setup);
    program.redraw_work_area();
}

}  // namespace mustrina
