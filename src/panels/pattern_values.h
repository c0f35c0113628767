// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The seven numbers of a pattern and the tile text, and the one table of what each may be: its
// name outside the program, its label in the dialog and the range a newly entered value is held
// to; the start values are PatternValues' own, and the tempo's limits and start stand beside them.
// The dialog, the tools' options and the web address all read their ranges here.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace mustrina {

struct PatternValues;

// One of the seven numbers. `lo`..`hi` is the range of a value typed into the dialog; the
// dialog clamps to it (with a beep, or silently for Farbe I) and the tools and the address
// refuse what lies outside it.
struct PatternValueRange {
    float PatternValues::*field;
    std::string_view name;   // as an option (--x) and in the address (x=)
    std::string_view label;  // as the dialog and the help texts call it
    float lo;
    float hi;
    bool whole;      // only whole numbers from outside; Farbe I takes fractions (".5")
    bool beeps;      // the dialog's correction is announced and shown (not so for Farbe I)
    bool at_most_b;  // Segment: first of all held to the Ballgr. just entered
};

// A tile text: any entry of Farbe I longer than two characters, of which the first 12 are kept.
inline constexpr std::size_t kTileTextMin = 3;
inline constexpr std::size_t kTileTextMax = 12;

// The tempo: steps of the busy delay of each pass. Cursor down and up stop at the limits.
inline constexpr float kTempoMin = 2;
inline constexpr float kTempoMax = 6666;
inline constexpr float kTempoStart = 5555;

// A default-made PatternValues holds the values the program starts with.
struct PatternValues {
    float x = 8;
    float y = 8;
    float h = 0;
    float i = 4;  // Farbe I, unused while a tile text is set
    float a = 14;
    float b = 22;
    float s = 22;
    std::string tile_text;  // code-page-437 bytes, at most 12; empty for a plain colour

    bool operator==(const PatternValues&) const = default;
};

// In the dialog's order.
inline constexpr std::array<PatternValueRange, 7> kPatternValueRanges{{
    {&PatternValues::x, "x", "X", 1, 40, true, true, false},
    {&PatternValues::y, "y", "Y", 1, 40, true, true, false},
    {&PatternValues::h, "h", "H", 0, 20, true, true, false},
    {&PatternValues::i, "i", "Farbe I", 0, 15, false, false, false},
    {&PatternValues::a, "a", "Farbe A", 1, 15, true, true, false},
    {&PatternValues::b, "b", "Ballgr.", 5, 22, true, true, false},
    {&PatternValues::s, "s", "Segment", 1, 22, true, true, true},
}};

// The entry of one value by its name ("x" .. "s"); the table has every one of the seven.
constexpr const PatternValueRange& pattern_value_range(std::string_view name) {
    for (const PatternValueRange& r : kPatternValueRanges)
        if (r.name == name) return r;
    return kPatternValueRanges[0];  // not reached for the seven names
}

// "1..40": a range as the tools' messages and help texts show it.
inline std::string range_text(float lo, float hi) {
    return std::to_string(static_cast<long>(lo)) + ".." + std::to_string(static_cast<long>(hi));
}
inline std::string range_text(const PatternValueRange& r) { return range_text(r.lo, r.hi); }

}  // namespace mustrina
