// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The help, tips and info panels: what they draw, that the help and info panels put back every
// pixel, the cursor and text colour 7, that frame colours follow the time of day, and how the keys
// F1, I and T open them in a running program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "panels/help_panel.h"
#include "panels/info_panel.h"
#include "panels/tips_panel.h"
#include "platform/cp437.h"
#include "platform/numeric.h"
#include "support/harness.h"

namespace mustrina {
namespace {

using test_support::Pixels;
using test_support::ProgramRun;
using test_support::seconds;

void fill_with_noise(Screen& s) {
    std::mt19937 rng(5);
    for (int i = 0; i < kScreenPixels; ++i) s.pixels()[i] = static_cast<std::uint8_t>(rng() & 15);
}

// The frame colour a panel opened now must take: the generator reseeded with the time of day.
int expected_frame_colour(Machine& m) {
    Random copy = m.random;
    copy.seed_random(static_cast<double>(m.seconds_since_midnight()));
    return static_cast<int>(std::floor(7.0f * copy.random_unit())) + 1;
}

using test_support::cell_colour;

// A panel called on its own, over a screen of noise, closed by a key after a second.
struct PanelCall {
    ProgramRun run;
    Machine& m = run.replay.machine;
    Pixels before;
    int dark = 0;

    PanelCall(int row, int col, int colour) {
        fill_with_noise(m.screen);
        m.screen.set_cursor(row, col);
        m.screen.set_text_colour(colour);
        before = test_support::copy_screen(m.screen);
        dark = expected_frame_colour(m);
    }
    void while_shown(std::function<void(const Screen&)> look, const KeyString& closing_key) {
        run.replay.at(seconds(0.5), [this, look] { look(m.screen); });
        run.replay.at(seconds(1), [this, closing_key] { run.replay.host.type_key(closing_key); });
    }
};

TEST(HelpPanel, DrawsInterlockedFramesAndPutsEverythingBack) {
    PanelCall call(13, 37, 12);
    bool looked = false;
    call.while_shown(
        [&](const Screen& s) {
            const int dark = call.dark, light = dark + 8;
            EXPECT_GE(dark, 1);
            EXPECT_LE(dark, 7);
            EXPECT_EQ(s.pixel(30, 100), light) << "A left, outer line";
            EXPECT_EQ(s.pixel(36, 100), dark) << "A left, inner line";
            EXPECT_EQ(s.pixel(400, 100), dark) << "A right, outer line";
            EXPECT_EQ(s.pixel(397, 187), dark) << "B's top band over A's right edge";
            EXPECT_EQ(s.pixel(250, 212), light) << "A's bottom band over B's left edge";
            EXPECT_EQ(s.pixel(627, 398), dark) << "B's lower right corner";
            EXPECT_EQ(s.pixel(300, 200), 0) << "the overlap of the two interiors";
            EXPECT_EQ(s.pixel(305, 100), 3) << "the separator";
            EXPECT_EQ(cell_colour(s, 2, 7), 11);
            EXPECT_EQ(cell_colour(s, 3, 7), 3);
            EXPECT_EQ(cell_colour(s, 14, 57), 2);
            EXPECT_EQ(cell_colour(s, 24, 37), 10);
            EXPECT_EQ(cell_colour(s, 13, 42), 5);
            // The strip between B's fill and its bottom band is not cleared.
            for (int y = 390; y <= 391; ++y)
                for (int x = 254; x <= 620; ++x)
                    ASSERT_EQ(s.pixel(x, y), call.before[y * kScreenWidth + x]) << x << "," << y;
            looked = true;
        },
        extended_key(59));
    show_help_panel(call.m);
    EXPECT_TRUE(looked);
    EXPECT_EQ(
        test_support::count_differences(test_support::copy_screen(call.m.screen), call.before), 0);
    EXPECT_EQ(call.m.screen.cursor_row(), 13);
    EXPECT_EQ(call.m.screen.cursor_col(), 37);
    EXPECT_EQ(call.m.screen.text_colour(), 7);
    EXPECT_TRUE(call.m.keys.empty()) << "the closing key is used up";
}

TEST(InfoPanel, ShowsTheContactLinesAndPutsEverythingBack) {
    PanelCall call(29, 80, 4);
    bool looked = false;
    call.while_shown(
        [&](const Screen& s) {
            EXPECT_EQ(s.pixel(133, 92), call.dark + 8);
            EXPECT_EQ(s.pixel(503, 200), call.dark);
            EXPECT_EQ(s.pixel(140, 99), 0) << "the frame clears its inside";
            EXPECT_EQ(cell_colour(s, 8, 25), 11) << "the heading";
            for (int row : {14, 16, 18})
                EXPECT_EQ(cell_colour(s, row, 27), 11) << "contact line " << row;
            for (int col = 60; col <= 62; ++col) {
                EXPECT_EQ(cell_colour(s, 18, col), 11) << "the Enter symbol";
                EXPECT_EQ(cell_colour(s, 19, col), 11) << "the Enter symbol";
            }
            EXPECT_EQ(cell_colour(s, 18, 59), 0) << "line 3's text ends before column 60";
            looked = true;
        },
        "\x1b");
    show_info_panel(call.m);
    EXPECT_TRUE(looked);
    EXPECT_EQ(
        test_support::count_differences(test_support::copy_screen(call.m.screen), call.before), 0);
    EXPECT_EQ(call.m.screen.cursor_row(), 29);
    EXPECT_EQ(call.m.screen.cursor_col(), 80);
    EXPECT_EQ(call.m.screen.text_colour(), 7);
}

TEST(InfoPanel, ContactLinesKeepTheirLayout) {
    const InfoContact& c = info_contact();
    for (const std::string& text : {c.name, c.street, c.town}) {
        const std::string line = contact_line(text, 36);
        EXPECT_EQ(line.size(), 43u);
        EXPECT_EQ(line.substr(0, 7), std::string(7, ' '));
        EXPECT_EQ(line.substr(7, cp437(text).size()), cp437(text));
    }
    // Columns 20..62: the third line's text must end before the symbol at column 60.
    EXPECT_LE(7 + cp437(c.town).size(), 40u);
    EXPECT_EQ(contact_line("abcdefghij", 4), "       abcd" + std::string(32, ' '));
}

TEST(TipsPanel, DrawsInTheColourInForceAndReturnsAtOnce) {
    PanelCall call(5, 5, 12);
    show_tips_panel(call.m);
    const Screen& s = call.m.screen;
    EXPECT_EQ(s.pixel(133, 102), call.dark + 8);
    EXPECT_EQ(s.pixel(503, 200), call.dark);
    EXPECT_EQ(s.pixel(140, 109), 0);
    EXPECT_EQ(cell_colour(s, 9, 21), 12) << "the table takes the colour in force";
    EXPECT_EQ(cell_colour(s, 18, 60), 12);
    EXPECT_EQ(cell_colour(s, 19, 27), 3) << "the maximum values in colour 3";
    EXPECT_EQ(s.text_colour(), 3);
    EXPECT_EQ(call.run.replay.host.now(), 0) << "no waiting";
}

// In a running program. `opener` opens the panel at 1 s (the info panel after its fanfare); a
// probe at 2.2 s reads the base colour of the frame at (x, y).
int frame_colour_in_run(std::int64_t time_of_day, const char* opener, int x, int y) {
    ReplayOptions o = ProgramRun::quiet();
    o.time_of_day_hundredths = time_of_day;
    ProgramRun run(o);
    int colour = -1;
    run.replay.at(seconds(2.2), [&] { colour = run.screen().pixel(x, y); });
    run.replay.load(std::string("wait 1\nkey ") + opener + "\nwait 2\n");
    run.replay.run();
    return colour;
}

TEST(Panels, FrameColoursFollowTheTimeOfDay) {
    struct Panel {
        const char* key;
        int x, y;  // a pixel of the frame in the base colour
    };
    for (const Panel& p : {Panel{"F1", 400, 100}, Panel{"I", 503, 200}, Panel{"T", 503, 200}}) {
        SCOPED_TRACE(p.key);
        std::set<int> seen;
        for (std::int64_t t :
             {0LL, 4'321'000LL, 3'600'017LL, 5'000'099LL, 8'000'001LL, 123'456LL}) {
            const int colour = frame_colour_in_run(t, p.key, p.x, p.y);
            EXPECT_GE(colour, 1);
            EXPECT_LE(colour, 7);
            EXPECT_EQ(frame_colour_in_run(t, p.key, p.x, p.y), colour) << "same time, same frame";
            seen.insert(colour);
        }
        EXPECT_GT(seen.size(), 1u) << "other times give other frames";
    }
}

// The pattern goes on under the help and info panels: the screen right after the panel, which
// is the next probe's screen with the next pass's stamp taken off again, is the screen before.
TEST(Panels, HelpAndInfoLeaveTheRunningPatternUnharmed) {
    for (const char* opener : {"F1", "I"}) {
        SCOPED_TRACE(opener);
        ProgramRun run;
        const Ticks open_at = seconds(3.0101), close_at = seconds(4.2);
        Pixels before;
        std::int64_t passes_before = 0;
        int cursor_row = 0, cursor_col = 0;
        bool compared = false;
        run.replay.at(open_at + 1, [&] {
            before = test_support::copy_screen(run.screen());
            passes_before = run.state().passes;
            cursor_row = run.screen().cursor_row();
            cursor_col = run.screen().cursor_col();
        });
        run.replay.at(close_at + 1, [&] {
            const ProgramState& st = run.state();
            ASSERT_EQ(st.passes, passes_before + 1);
            Pixels after = test_support::copy_screen(run.screen());
            const RectImage& sprite = st.ball_sprite.image();
            const int x0 = round_half_even(st.ball_x), y0 = round_half_even(st.ball_y);
            for (int y = 0; y < sprite.h; ++y)
                for (int x = 0; x < sprite.w; ++x)
                    after[(y0 + y) * kScreenWidth + x0 + x] ^= sprite.pixels[y * sprite.w + x];
            EXPECT_EQ(test_support::count_differences(after, before), 0);
            EXPECT_EQ(run.screen().cursor_row(), cursor_row);
            EXPECT_EQ(run.screen().cursor_col(), cursor_col);
            compared = true;
        });
        run.replay.load(std::string("wait 3.0101\nkey ") + opener +
                        "\nwait 1.1899\nkey Esc\nwait 1\n");
        EXPECT_FALSE(run.replay.run()) << "Escape closes the panel and does not end the program";
        EXPECT_TRUE(compared);
        EXPECT_GT(run.state().passes, passes_before + 10);
        if (std::string(opener) == "I")
            EXPECT_GT(run.tones.size(), 50u) << "the fanfare before the panel";
        else
            EXPECT_TRUE(run.tones.empty());
    }
}

TEST(TipsPanel, TWithTheMenuHiddenDoesNothing) {
    ProgramRun run;
    std::int64_t passes_at_t = 0;
    run.replay.at(seconds(1) + 1, [&] { passes_at_t = run.state().passes; });
    run.replay.load("wait 0.5\nkey M\nwait 0.5\nkey T\nwait 1\n");
    run.replay.run();
    EXPECT_TRUE(run.tones.empty());
    EXPECT_GT(run.state().passes, passes_at_t + 10) << "the pattern goes on";
    EXPECT_EQ(run.state().menu_hidden, 1);
    const Screen& s = run.screen();
    for (int y = 384; y < 464; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            ASSERT_EQ(s.pixel(x, y), 0) << "no dialog at " << x << "," << y;
}

// T and seven Enters against Space and seven Enters at the same moments: the tips stand over the
// pattern during the dialog, and afterwards nothing of them is left.
TEST(TipsPanel, StaysDuringTheDialogAndGoesWithTheRedraw) {
    const char* enters =
        "wait 0.3\nkey Enter\nwait 0.3\nkey Enter\nwait 0.3\nkey Enter\nwait 0.3\nkey Enter\n"
        "wait 0.3\nkey Enter\nwait 0.3\nkey Enter\nwait 0.3\nkey Enter\nwait 0.5\n";
    ProgramRun with_tips, without;
    bool looked = false;
    with_tips.replay.at(seconds(2.5), [&] {
        const Screen& s = with_tips.screen();
        EXPECT_GE(s.pixel(133, 102), 9);
        EXPECT_EQ(cell_colour(s, 9, 21), 7);
        EXPECT_EQ(cell_colour(s, 19, 27), 3);
        EXPECT_EQ(cell_colour(s, 26, 2), 7) << "the dialog at the same time";
        looked = true;
    });
    with_tips.replay.load(std::string("wait 2\nkey T\n") + enters);
    without.replay.load(std::string("wait 2\nkey Space\n") + enters);
    with_tips.replay.run();
    without.replay.run();
    EXPECT_TRUE(looked);
    EXPECT_TRUE(with_tips.tones.empty());
    EXPECT_EQ(with_tips.state().passes, without.state().passes);
    const Pixels a = test_support::copy_rect(with_tips.screen(), 0, 0, 639, 383);
    const Pixels b = test_support::copy_rect(without.screen(), 0, 0, 639, 383);
    EXPECT_EQ(test_support::count_differences(a, b), 0);
}

}  // namespace
}  // namespace mustrina
