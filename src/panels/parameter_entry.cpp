#include "panels/parameter_entry.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/numeric.h"

namespace mustrina {

namespace {

const KeyString kEnter = "\r";
const KeyString kBackspace = "\b";

constexpr int kMarkerRow = 27;
constexpr int kMarkerCol = 38;
constexpr std::size_t kNumberDigits = 2;
constexpr std::size_t kColourEntryLimit = 13;  // keys are taken while the entry is shorter
constexpr std::size_t kTileTextLength = 12;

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
};

// A key that compares, as text, between "0" and "9": exactly the ten digits, since an extended
// key begins with byte 0 and sorts below them.
bool is_digit_key(const KeyString& key) { return key >= "0" && key <= "9"; }

void move_left(Screen& s) { s.set_cursor(std::nullopt, s.cursor_col() - 1); }

// Asks for one number. The start column is where the first typed digit lands; corrections
// are reprinted one column before it, because print_number leads with a blank.
void ask_number(Machine& m, const NumericField& field, float& value,
                std::initializer_list<RangeRule> rules) {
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
    for (const RangeRule& rule : rules) {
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
    if (entry.size() > 2) {
        v.tile_text = entry.substr(0, kTileTextLength);
        s.set_cursor(27, 34);
        s.print_text(std::string_view(v.tile_text).substr(0, 2));
        s.print_text("...");
        return;
    }
    v.i = read_number(entry);
    v.tile_text.clear();
    if (v.i > 15) v.i = 15;
    if (v.i < 0) v.i = 0;
}

}  // namespace

PatternValues enter_parameters(Machine& m, const PatternValues& now) {
    PatternValues v = now;
    Screen& s = m.screen;
    using Kind = RangeRule::Kind;

    // Columns 75-80 of row 28 hold the top of the sample ball and are left alone.
    s.set_text_colour(7);
    s.set_cursor(26, 1);
    s.print_text(std::string(79, ' '));
    s.set_cursor(27, 1);
    s.print_text(std::string(79, ' '));
    s.set_cursor(28, 1);
    s.print_text(std::string(74, ' '));

    ask_number(m, {26, 2, "X jetzt", "- X neu : "}, v.x, {{Kind::Below, 1}, {Kind::Above, 40}});
    ask_number(m, {26, 28, "Y jetzt", "- Y neu : "}, v.y, {{Kind::Below, 1}, {Kind::Above, 40}});
    ask_number(m, {26, 56, "H jetzt", "- H neu : "}, v.h, {{Kind::Below, 0}, {Kind::Above, 20}});
    draw_marker(m);
    ask_fill(m, v);
    draw_marker(m);
    ask_number(m, {27, std::nullopt, "Farbe A jetzt", "- Farbe A neu : "}, v.a,
               {{Kind::Below, 1}, {Kind::Above, 15}});
    ask_number(m, {28, 2, "Ballgr. jetzt", "- Ballgr. neu : "}, v.b,
               {{Kind::Below, 5}, {Kind::Above, 22}});
    // A segment wider than the ball just chosen would let the mirrored stamp leave the screen.
    ask_number(m, {28, 39, "Segment jetzt", "- Segment neu : "}, v.s,
               {{Kind::Above, v.b}, {Kind::Below, 1}, {Kind::Above, 22}});
    return v;
}

}  // namespace mustrina
