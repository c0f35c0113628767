// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "panels/parameter_entry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/numeric.h"

namespace mustrina {

namespace {

const KeyString kEnter = "\r";
const KeyString kBackspace = "\b";

constexpr int kMarkerRow = 27;
constexpr int kMarkerCol = 38;
constexpr std::size_t kNumberDigits = 2;
constexpr std::size_t kColourEntryLimit = 13;  // keys are taken while the entry is shorter

// One bound of a numeric field: when `broken` holds for the stored value, the value becomes
// `bound`. The rules run in their listed order, each on the value the previous one left.
struct RangeRule {
    enum class Kind { Below, Above } kind;
    float bound;
    bool broken(float v) const { return kind == Kind::Below ? v < bound : v > bound; }
};

struct NumericField {
    int row;
    std::optional<int> col;  // none: the labels continue where the cursor stands
    std::string_view first_label;
    std::string_view second_label;
    std::string_view name;  // its entry in the table of ranges
};

// The corrections of a field, in their order: Segment is held to the Ballgr. just entered before
// its own range, since a segment wider than the ball would let the mirrored stamp leave the
// screen.
std::vector<RangeRule> range_rules(const PatternValueRange& range, float b) {
    using Kind = RangeRule::Kind;
    std::vector<RangeRule> rules;
    if (range.at_most_b) rules.push_back({Kind::Above, b});
    rules.push_back({Kind::Below, range.lo});
    rules.push_back({Kind::Above, range.hi});
    return rules;
}

// A key that compares, as text, between "0" and "9": exactly the ten digits, since an extended
// key begins with byte 0 and sorts below them.
bool is_digit_key(const KeyString& key) { return key >= "0" && key <= "9"; }

void move_left(Screen& s) { s.set_cursor(std::nullopt, s.cursor_col() - 1); }

// Asks for one number. The start column is where the first typed digit lands; corrections
// are reprinted one column before it, because print_number leads with a blank.
void ask_number(Machine& m, const NumericField& field, PatternValues& v) {
    const PatternValueRange& range = pattern_value_range(field.name);
    float& value = v.*range.field;
    Screen& s = m.screen;
    if (field.col) s.set_cursor(field.row, *field.col);
    s.set_text_colour(7);
    s.print_text(field.first_label);
    s.print_number(value);
    s.print_text(field.second_label);
    const int start_col = s.cursor_col();

    std::string entry;
    for (;;) {
        const KeyString key = m.keyboard.wait_key_string();
        if (key == kEnter) break;
        if (key == kBackspace) {
            // Rubbing out on the screen and shortening the entry are separate tests.
            if (s.cursor_col() > start_col) {
                move_left(s);
                s.print_text(" ");
                move_left(s);
            }
            if (!entry.empty()) entry.pop_back();
        }
        if (is_digit_key(key) && entry.size() < kNumberDigits) {
            entry += key;
            s.print_text(key);
        }
    }
    if (entry.empty()) return;

    value = static_cast<float>(std::stoi(entry));
    for (const RangeRule& rule : range_rules(range, v.b)) {
        if (!rule.broken(value)) continue;
        m.sound.beep();
        value = rule.bound;
        s.set_cursor(field.row, start_col - 1);
        s.set_text_colour(5);
        s.print_number(value);
    }
}

// The face between Farbe I and Farbe A, in a colour from 9 to 15 drawn anew each time.
void draw_marker(Machine& m) {
    Screen& s = m.screen;
    s.set_cursor(kMarkerRow, kMarkerCol);
    // Single precision throughout, as the rest of the program counts: rounding a double here
    // would settle a few near-halves the other way.
    const float spread = 6.0f * m.random.random_unit();
    const float colour = 9.0f + spread;
    s.set_text_colour(round_half_even(colour));
    s.print_text(" \x01 ");
    s.set_text_colour(7);
}

// A Farbe I entry read as a number: leading blanks skipped, then an optional sign, digits and
// one decimal point up to the first other character; 0 when no number begins the text.
float read_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double whole = 0;
    double fraction = 0;
    double scale = 1;
    bool point = false;
    bool any_digit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            any_digit = true;
            if (point) {
                scale /= 10;
                fraction += (c - '0') * scale;
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return 0;
    const double magnitude = whole + fraction;
    if (magnitude == 0) return 0;
    return static_cast<float>(negative ? -magnitude : magnitude);
}

// Farbe I: a colour number, or any longer text that becomes the ball's tile. Every key but
// Enter belongs to the entry, control keys included, and is echoed as it comes.
void ask_fill(Machine& m, PatternValues& v) {
    Screen& s = m.screen;
    s.set_cursor(27, 2);
    s.set_text_colour(7);
    s.print_text("Farbe I jetzt ");
    if (!v.tile_text.empty()) {
        s.print_text(std::string_view(v.tile_text).substr(0, 2));
        s.print_text("...");
    } else {
        s.print_number(v.i);
        s.print_text("- ");
    }
    s.print_text("Farbe I neu : ");

    std::string entry;
    for (;;) {
        const KeyString key = m.keyboard.wait_key_string();
        if (key == kEnter) break;
        // The whole key string goes in, so an extended key can take the entry to 14.
        if (entry.size() < kColourEntryLimit) {
            entry += key;
            s.print_text(key);
        }
    }

    if (entry.empty()) return;
    if (entry.size() >= kTileTextMin) {
        v.tile_text = entry.substr(0, kTileTextMax);
        s.set_cursor(27, 34);
        s.print_text(std::string_view(v.tile_text).substr(0, 2));
        s.print_text("...");
        return;
    }
    // Silently, unlike the other fields.
    const PatternValueRange& range = pattern_value_range("i");
    v.i = read_number(entry);
    v.tile_text.clear();
    if (v.i > range.hi) v.i = range.hi;
    if (v.i < range.lo) v.i = range.lo;
}

}  // namespace

PatternValues enter_parameters(Machine& m, const PatternValues& now) {
    PatternValues v = now;
    Screen& s = m.screen;

    // Columns 75-80 of row 28 hold the top of the sample ball and are left alone.
    s.set_text_colour(7);
    s.set_cursor(26, 1);
    s.print_text(std::string(79, ' '));
    s.set_cursor(27, 1);
    s.print_text(std::string(79, ' '));
    s.set_cursor(28, 1);
    s.print_text(std::string(74, ' '));

    ask_number(m, {26, 2, "X jetzt", "- X neu : ", "x"}, v);
    ask_number(m, {26, 28, "Y jetzt", "- Y neu : ", "y"}, v);
    ask_number(m, {26, 56, "H jetzt", "- H neu : ", "h"}, v);
    draw_marker(m);
    ask_fill(m, v);
    draw_marker(m);
    ask_number(m, {27, std::nullopt, "Farbe A jetzt", "- Farbe A neu : ", "a"}, v);
    ask_number(m, {28, 2, "Ballgr. jetzt", "- Ballgr. neu : ", "b"}, v);
    ask_number(m, {28, 39, "Segment jetzt", "- Segment neu : ", "s"}, v);
    return v;
}

}  // namespace mustrina
