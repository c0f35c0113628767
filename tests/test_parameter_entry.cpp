// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The parameter dialog in whole-program runs: what key sequences make of the seven values and the
// tile text, with the beeps they give; what the three dialog rows show (labels, echoes, the
// corrections in colour 5, the marker); and the patterns that the entered values lead to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "run/script.h"
#include "support/harness.h"

namespace mustrina {
namespace {

using test_support::Pixels;
using test_support::ProgramRun;

constexpr Ticks kStep = 87'390'000;  // 0.3 s between keys: longer than a beep
constexpr int kFieldsPerDialog = 7;

// Key names separated by blanks, one string per field; Enter ends every field. Every seven
// fields the dialog is opened anew with `opener`.
struct DialogScript {
    std::string text;
    std::vector<Ticks> key_times;  // of the keys inside the dialogs, Enters included
    Ticks end = 0;
};

DialogScript dialog_script(const std::vector<std::string>& fields,
                           const std::string& opener = "Space") {
    DialogScript d;
    std::ostringstream out;
    Ticks t = 0;
    auto key = [&](const std::string& name) {
        out << "wait 0.3\nkey " << name << "\n";
        t += kStep;
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f % kFieldsPerDialog == 0) key(opener);
        std::istringstream names(fields[f]);
        for (std::string name; names >> name;) {
            key(name);
            d.key_times.push_back(t);
        }
        key("Enter");
        d.key_times.push_back(t);
    }
    out << "wait 0.3\n";
    d.end = t + kStep;
    d.text = out.str();
    return d;
}

bool is_beep(const TonePart& p) { return p.frequency == 800 && p.periods > 100; }

int count_beeps(const ProgramRun& run) {
    int n = 0;
    for (const TonePart& p : run.tones) n += is_beep(p);
    return n;
}

std::unique_ptr<Screen> blank_screen() {
    auto s = std::make_unique<Screen>();
    s->open_graphics_screen();
    return s;
}

// True when the cells of `row` from col1 to col2 hold the same pixels on both screens.
bool same_cells(const Screen& a, const Screen& b, int row, int col1, int col2) {
    for (int y = (row - 1) * 16; y < row * 16; ++y)
        for (int x = (col1 - 1) * 8; x < col2 * 8; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

using test_support::cell_colour;

struct Values {
    float x, y, h, i, a, b, s;
};

TEST(ParameterEntry, KeySequencesGiveTheseValuesTileTextsAndBeeps) {
    struct Case {
        const char* what;
        std::vector<std::string> fields;  // seven per dialog
        Values v;
        std::string tile;
        int beeps;
    };
    const std::string letters13 = "a b c d e f g h i j k l m";
    const Case cases[] = {
        {"Enter alone keeps every value",
         {"", "", "", "", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         "",
         0},
        {"lower bounds, H 0 silently",
         {"0", "0", "0", "", "0", "4", "0"},
         {1, 1, 0, 4, 1, 5, 1},
         "",
         5},
        {"upper bounds; Farbe I silently",
         {"9 9", "4 1", "2 1", "9 9", "1 6", "2 3", "2 3"},
         {40, 40, 20, 15, 15, 22, 22},
         "",
         6},
        {"values inside the ranges, no beep",
         {"4 0", "1", "2 0", "1 5", "1 5", "5", "5"},
         {40, 1, 20, 15, 15, 5, 5},
         "",
         0},
        {"Segment above the Ballgr. just entered",
         {"", "", "", "", "", "1 5", "2 0"},
         {8, 8, 0, 4, 14, 15, 15},
         "",
         1},
        {"Segment 0 is raised to 1 with one beep",
         {"", "", "", "", "", "1 5", "0"},
         {8, 8, 0, 4, 14, 15, 1},
         "",
         1},
        {"Segment 22 under an unchanged Ballgr. 22",
         {"", "", "", "", "", "", "2 2"},
         {8, 8, 0, 4, 14, 22, 22},
         "",
         0},
        {"Ballgr. lowered, Segment left empty",
         {"", "", "", "", "", "1 0", ""},
         {8, 8, 0, 4, 14, 10, 22},
         "",
         0},
        {"Backspace, a third digit, letters and extended keys",
         {"1 2 Backspace 5", "3 1 9", "A Left 7 8 9", "", "Space Down 0 7",
          "Backspace Backspace 2 2", "F1 Esc 0 9"},
         {15, 31, 20, 4, 7, 22, 9},
         "",
         1},
        {"Backspace alone in a numeric field",
         {"Backspace", "", "", "", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         "",
         0},
        {"Farbe I 7", {"", "", "", "7", "", "", ""}, {8, 8, 0, 7, 14, 22, 22}, "", 0},
        {"Farbe I -3 becomes 0 without a beep",
         {"", "", "", "- 3", "", "", ""},
         {8, 8, 0, 0, 14, 22, 22},
         "",
         0},
        {"Farbe I 99 becomes 15",
         {"", "", "", "9 9", "", "", ""},
         {8, 8, 0, 15, 14, 22, 22},
         "",
         0},
        {"Farbe I two letters read as 0",
         {"", "", "", "x y", "", "", ""},
         {8, 8, 0, 0, 14, 22, 22},
         "",
         0},
        {"Farbe I a leading blank is skipped",
         {"", "", "", "Space 5", "", "", ""},
         {8, 8, 0, 5, 14, 22, 22},
         "",
         0},
        {"Farbe I a number ends at a blank",
         {"", "", "", "6 Space", "", "", ""},
         {8, 8, 0, 6, 14, 22, 22},
         "",
         0},
        {"Farbe I sign and decimal point",
         {"", "", "", "+ 9", "", "", ""},
         {8, 8, 0, 9, 14, 22, 22},
         "",
         0},
        {"Farbe I .5 is kept as it reads",
         {"", "", "", ". 5", "", "", ""},
         {8, 8, 0, 0.5f, 14, 22, 22},
         "",
         0},
        {"Farbe I Backspace is a character",
         {"", "", "", "Backspace", "", "", ""},
         {8, 8, 0, 0, 14, 22, 22},
         "",
         0},
        {"Farbe I five letters make a tile",
         {"", "", "", "a b c d e", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         "abcde",
         0},
        {"Farbe I control keys make a tile",
         {"", "", "", "Backspace Esc F1", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         std::string("\b\x1b\0;", 4),
         0},
        {"Farbe I 13 keys: 12 kept",
         {"", "", "", letters13, "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         "abcdefghijkl",
         0},
        {"Farbe I 14 keys: the 14th not taken",
         {"", "", "", letters13 + " n", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         "abcdefghijkl",
         0},
        {"Farbe I an extended key as the 12th and 13th character",
         {"", "", "", "a b c d e f g h i j k F1", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         std::string("abcdefghijk\0", 12),
         0},
        {"Farbe I an extended key after 12 characters takes the entry to 14",
         {"", "", "", "a b c d e f g h i j k l F1 m", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         "abcdefghijkl",
         0},
        {"a tile, then Enter alone keeps it",
         {"", "", "", "a b c", "", "", "", "", "", "", "", "", "", ""},
         {8, 8, 0, 4, 14, 22, 22},
         "abc",
         0},
        {"a tile, then two letters clear it",
         {"", "", "", "a b c", "", "", "", "", "", "", "x y", "", "", ""},
         {8, 8, 0, 0, 14, 22, 22},
         "",
         0},
        {"a tile, then a number clears it",
         {"", "", "", "a b c", "", "", "", "", "", "", "1 2", "", "", ""},
         {8, 8, 0, 12, 14, 22, 22},
         "",
         0},
        {"a lowered Ballgr. bounds the next Segment",
         {"", "", "", "", "", "9", "", "", "", "", "", "", "", "1 2"},
         {8, 8, 0, 4, 14, 9, 9},
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        run.replay.load(dialog_script(c.fields).text);
        run.replay.run();
        const ProgramState& st = run.state();
        const Values got{st.param_x,  st.param_y, st.param_h, st.colour_i,
                         st.colour_a, st.param_b, st.param_s};
        EXPECT_EQ(got.x, c.v.x);
        EXPECT_EQ(got.y, c.v.y);
        EXPECT_EQ(got.h, c.v.h);
        EXPECT_EQ(got.i, c.v.i);
        EXPECT_EQ(got.a, c.v.a);
        EXPECT_EQ(got.b, c.v.b);
        EXPECT_EQ(got.s, c.v.s);
        EXPECT_EQ(st.tile_text, c.tile);
        EXPECT_EQ(count_beeps(run), c.beeps);
        EXPECT_EQ(run.tones.size(), static_cast<std::size_t>(c.beeps)) << "no sound but the beeps";
    }
}

// The three rows after a dialog, against the same texts printed on a blank screen: labels,
// start columns, echoes, Backspace, the corrections in colour 5 one column before the entry, the
// tile text's reprint, the marker, and columns 74-80 of row 28 left to the sample ball.
TEST(ParameterEntry, RowsShowLabelsEchoesAndCorrections) {
    ProgramRun run;
    const DialogScript d =
        dialog_script({"1 2 Backspace 5", "0", "Backspace", "a b c d e", "0", "1 0", "3 0"});
    int first_marker = -1;
    std::uint32_t seed_in_first_field = 0;
    run.replay.at(d.key_times[0] + 1,
                  [&] { seed_in_first_field = run.replay.machine.random.seed(); });
    // Just before the first key of Farbe I.
    run.replay.at(d.key_times[9] - 1, [&] { first_marker = cell_colour(run.screen(), 27, 39); });
    run.replay.load(d.text);
    run.replay.run();
    const Screen& s = run.screen();

    // The marker colours: the nearest integer of 9 + 6 x random_unit, one draw each time.
    Random r;
    r.set_seed(seed_in_first_field);
    const int k1 = round_half_even(9.0f + 6.0f * r.random_unit());
    const int k2 = round_half_even(9.0f + 6.0f * r.random_unit());
    EXPECT_EQ(first_marker, k1);
    const int second_marker = cell_colour(s, 27, 39);
    EXPECT_EQ(second_marker, k2);

    auto want = blank_screen();
    auto put = [&](int row, int col, int colour, std::string_view text) {
        want->set_cursor(row, col);
        want->set_text_colour(colour);
        want->print_text(text);
    };
    put(26, 2, 7, "X jetzt 8 - X neu : 15");
    put(26, 28, 7, "Y jetzt 8 - Y neu : ");
    put(26, 47, 5, " 1 ");
    put(26, 56, 7, "H jetzt 0 - H neu : ");
    put(27, 2, 7, "Farbe I jetzt  4 - Farbe I neu : ");
    put(27, 34, 7, "ab...");
    put(27, 38, second_marker, " \x01 ");
    put(27, 41, 7, "Farbe A jetzt 14 - Farbe A neu : ");
    put(27, 73, 5, " 1 ");
    put(28, 2, 7, "Ballgr. jetzt 22 - Ballgr. neu : 10");
    put(28, 39, 7, "Segment jetzt 22 - Segment neu : ");
    put(28, 71, 5, " 10 ");
    EXPECT_TRUE(same_cells(s, *want, 26, 1, 80));
    // Row 27's last pixel row and row 28 from column 74 belong to the legend box.
    EXPECT_TRUE(same_cells(s, *want, 27, 1, 73));
    EXPECT_TRUE(same_cells(s, *want, 28, 1, 73));
    EXPECT_EQ(run.state().param_s, 10);
    EXPECT_EQ(count_beeps(run), 3);
}

TEST(ParameterEntry, ATileShowsItsFirstTwoCharactersWhenTheDialogOpensAgain) {
    ProgramRun run;
    const DialogScript d = dialog_script({"", "", "", "Q w e r t", "", "", "", "", "", ""});
    bool checked = false;
    // While the second dialog waits in Farbe I.
    run.replay.at(d.key_times[14] + 1, [&] {
        auto want = blank_screen();
        want->set_cursor(27, 2);
        want->set_text_colour(7);
        want->print_text("Farbe I jetzt Qw...Farbe I neu : ");
        EXPECT_TRUE(same_cells(run.screen(), *want, 27, 1, 37));
        checked = true;
    });
    run.replay.load(d.text);
    run.replay.run();
    EXPECT_TRUE(checked);
}

// Control keys in Farbe I are echoed as their glyphs (Backspace does not rub out), or act on
// the cursor as the screen's rules say; past 13 characters nothing more is echoed.
TEST(ParameterEntry, FarbeIEchoesEveryKeyAsTheScreenPrintsIt) {
    ProgramRun run;
    const DialogScript d =
        dialog_script({"", "", "", "Backspace Esc Left F1 Tab z", "", "", "", "", "", "",
                       "a b c d e f g h i j k l m n Ctrl+K o", "", "", ""});
    std::vector<std::unique_ptr<Screen>> shots;
    auto shoot = [&](std::size_t key) {
        run.replay.at(d.key_times[key] + 1, [&] {
            shots.push_back(std::make_unique<Screen>(run.screen()));
            EXPECT_EQ(run.screen().cursor_row(), 27) << shots.size();
        });
    };
    const std::size_t second = 16;  // the first key of the second Farbe I
    shoot(8);                       // after z
    shoot(second + 11);             // after l, the 12th character
    shoot(second + 12);             // after m, the 13th
    shoot(second + 15);             // after n, Ctrl+K and o: none of them taken
    run.replay.load(d.text);
    run.replay.run();
    ASSERT_EQ(shots.size(), 4u);

    // The first entry: the glyphs of 8, 27, 0 and 'K', 0 and ';', Tab's blanks up to column 49.
    auto want = blank_screen();
    want->set_cursor(27, 35);
    want->set_text_colour(7);
    want->print_text(std::string("\b\x1b\0K\0;\tz", 8));
    EXPECT_TRUE(same_cells(*shots[0], *want, 27, 35, 49)) << "Tab blanks from column 41 to 48";
    EXPECT_FALSE(same_cells(*shots[1], *shots[2], 27, 47, 47)) << "the 13th key is echoed";
    EXPECT_EQ(std::memcmp(shots[2]->pixels(), shots[3]->pixels(), kScreenPixels), 0)
        << "the 14th and 15th keys are not";
    EXPECT_EQ(run.state().tile_text, "abcdefghijkl");
    EXPECT_EQ(count_beeps(run), 0);
}

TEST(ParameterEntry, CtrlKInFarbeIMovesTheEchoToTheTopLeftCorner) {
    ProgramRun run;
    const DialogScript d = dialog_script({"", "", "", "Ctrl+K x y", "", "", ""});
    std::unique_ptr<Screen> shot;
    run.replay.at(d.key_times[5] + 1, [&] { shot = std::make_unique<Screen>(run.screen()); });
    run.replay.load(d.text);
    run.replay.run();
    ASSERT_TRUE(shot);
    auto want = blank_screen();
    want->set_text_colour(7);
    want->print_text("xy");
    EXPECT_TRUE(same_cells(*shot, *want, 1, 1, 2));
    EXPECT_EQ(run.state().tile_text, "\x0bxy");
}

// F, Space with new colours, F: the colours from before the first F come back, because Space
// remembers colours only while colour is on.
TEST(ParameterEntry, ColoursEnteredWhileColourIsOffAreReplacedAtTheNextF) {
    ProgramRun run;
    std::string script = "wait 0.3\nkey F\n";
    const DialogScript d = dialog_script({"", "", "", "2", "3", "", ""});
    script += d.text;
    const Ticks after_dialog = kStep + d.end;
    script += "key F\nwait 0.3\n";
    bool checked = false;
    run.replay.at(after_dialog - 1, [&] {
        const ProgramState& st = run.state();
        EXPECT_EQ(st.colour_off, 1);
        EXPECT_EQ(st.colour_i, 2);
        EXPECT_EQ(st.colour_a, 3);
        EXPECT_EQ(st.saved_i, 4);
        EXPECT_EQ(st.saved_a, 14);
        checked = true;
    });
    run.replay.load(script);
    run.replay.run();
    EXPECT_TRUE(checked);
    EXPECT_EQ(run.state().colour_off, 0);
    EXPECT_EQ(run.state().colour_i, 4);
    EXPECT_EQ(run.state().colour_a, 14);
}

// What the stamps of `passes` passes from (0,0) give on the work area, leaving out the mirrored
// stamps that would not fit; counts those in `failures`.
Pixels expected_work_area(const ProgramState& st, std::int64_t passes, int& failures) {
    Pixels area(kScreenWidth * 384, 0);
    const RectImage& sprite = st.ball_sprite.image();
    auto stamp = [&](int x0, int y0) {
        for (int y = 0; y < sprite.h; ++y)
            for (int x = 0; x < sprite.w; ++x)
                area[(y0 + y) * kScreenWidth + x0 + x] ^= sprite.pixels[y * sprite.w + x];
    };
    float x = 0, y = 0, dx = 0, dy = 0;
    failures = 0;
    for (std::int64_t p = 0; p < passes; ++p) {
        bounce_axis(x, dx, st.param_x, st.param_h, 637);
        bounce_axis(y, dy, st.param_y, st.param_h, st.work_bottom);
        stamp(round_half_even(x), round_half_even(y));
        const int mx = round_half_even(639 - x - 2 * st.param_b);
        if (mx < 0 || mx + sprite.w > kScreenWidth)
            ++failures;
        else
            stamp(mx, round_half_even(y));
    }
    return area;
}

// Ballgr. 10 under a Segment left at 22, then the mirror: every pass with ball_x below 24 is
// reported as error 5 and the pattern goes on, the error panel's rectangle put back exactly.
TEST(ParameterEntry, SegmentAboveALoweredBallgrMakesMirroredStampsFail) {
    ProgramRun run;
    const DialogScript d = dialog_script({"", "", "", "", "", "1 0", ""});
    const Ticks mirror_at = d.end;
    std::string script = d.text + "key S\n";
    for (int i = 0; i < 30; ++i) script += "wait 0.5\n";
    std::int64_t first_pass = -1;
    run.replay.at(mirror_at + 1, [&] { first_pass = run.state().passes; });
    int checked = 0, most_failures = 0;
    for (int i = 1; i <= 30; ++i)
        run.replay.at(mirror_at + i * Ticks{145'650'000} + 12'345, [&] {
            const ProgramState& st = run.state();
            if (st.ball_x < 24) return;  // inside the error handler
            int failures = 0;
            const Pixels want = expected_work_area(st, st.passes - first_pass, failures);
            const Pixels got(run.screen().pixels(), run.screen().pixels() + want.size());
            EXPECT_EQ(test_support::count_differences(got, want), 0) << "pass " << st.passes;
            EXPECT_EQ(run.count_tones(333), failures);
            ++checked;
            most_failures = std::max(most_failures, failures);
        });
    run.replay.load(script);
    run.replay.run();
    EXPECT_EQ(run.state().param_s, 22);
    EXPECT_EQ(run.state().param_b, 10);
    EXPECT_GE(checked, 20);
    // Two passes at the start (8, 16) and five on the way back (16, 8, 0, 8, 16).
    EXPECT_EQ(most_failures, 7);
    EXPECT_EQ(run.count_tones(201), run.count_tones(333)) << "effect 5 opens every report";
    EXPECT_EQ(run.count_tones(6681), run.count_tones(333));
}

}  // namespace
}  // namespace mustrina
