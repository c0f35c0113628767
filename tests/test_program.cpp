// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <memory>
#include <new>
#include <numeric>

#include "platform/failure.h"
#include "support/harness.h"

using namespace mustrina;
using namespace mustrina::test_support;

namespace {

bool cell_is_text(const Screen& s, int row, int col, int colour) {
    bool any = false;
    for (int y = 16 * (row - 1); y < 16 * row; ++y)
        for (int x = 8 * (col - 1); x < 8 * col; ++x) {
            const int p = s.pixel(x, y);
            if (p != 0 && p != colour) return false;
            any = any || p == colour;
        }
    return any;
}

bool cell_is_blank(const Screen& s, int row, int col) {
    for (int y = 16 * (row - 1); y < 16 * row; ++y)
        for (int x = 8 * (col - 1); x < 8 * col; ++x)
            if (s.pixel(x, y) != 0) return false;
    return true;
}

}  // namespace

TEST(StartUp, ShowsStatusRowsLegendAndTheWholeBallThenStampsAtEightEight) {
    ProgramRun run;
    Pixels ball, at_first_stamp;
    run.replay.at(seconds(0.01), [&] { at_first_stamp = copy_screen(run.screen()); });
    run.replay.load("wait 0.02\n");
    run.replay.run();
    const Screen& s = run.screen();

    for (int col = 2; col <= 11; ++col)
        if (col != 6 && col != 8) {
            EXPECT_TRUE(cell_is_text(s, 29, col, 14)) << col;  // "Ende - ESC"
        }
    EXPECT_TRUE(cell_is_text(s, 30, 2, 14));
    for (int col = 62; col <= 73; ++col) EXPECT_TRUE(cell_is_blank(s, 30, col)) << col;
    for (int i = 0; i < 16; ++i) {
        const int x1 = 106 + 24 * i;
        EXPECT_EQ(s.pixel(x1 + 6, 456), i) << "swatch " << i;
        EXPECT_EQ(s.pixel(x1, 450), 8);
        EXPECT_EQ(s.pixel(x1 + 12, 462), 8);
        EXPECT_TRUE(cell_is_text(s, 30, 15 + 3 * i, 7)) << "number " << i;
    }
    EXPECT_TRUE(cell_is_blank(s, 30, 14));  // " 0": the blank of a one-digit number

    // The legend box: radius 22, outline 14, filled with 4.
    EXPECT_EQ(s.pixel(615, 455), 4);
    EXPECT_EQ(s.pixel(615, 433), 14);
    EXPECT_EQ(s.pixel(593, 455), 14);
    EXPECT_EQ(s.pixel(637, 455), 14);
    EXPECT_EQ(s.pixel(594, 434), 0);  // a corner of the square, outside the disc

    // The first stamp: the sprite's top-left corner at (8,8), nothing else in the work area.
    for (int y = 0; y <= 383; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool in_stamp = x >= 8 && x < 53 && y >= 8 && y < 53;
            const int want = in_stamp ? s.pixel(593 + x - 8, 433 + y - 8) : 0;
            ASSERT_EQ(at_first_stamp[y * 640 + x], want) << x << "," << y;
        }
    EXPECT_EQ(run.state().passes, 1);
}

TEST(Bounce, TurnsAtTheComputedWalls) {
    struct Case {
        float x, y, h;
        float turn_x, after_x;  // the first ball_x beyond the right test and the stamp after it
        float turn_y, after_y;
    } cases[] = {
        {8, 8, 0, 592, 584, 336, 328},
        {8, 8, 20, 568, 560, 312, 304},
        {40, 40, 0, 560, 520, 320, 280},
        {7, 9, 3, 588, 581, 333, 324},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        Program& p = run.replay.program;
        p.start_up();
        PatternValues v = p.pattern();
        v.x = c.x;
        v.y = c.y;
        v.h = c.h;
        p.set_pattern(v);
        p.redraw_work_area();
        const ProgramState& st = p.state();
        float max_x = 0, max_y = 0, next_x = -1, next_y = -1;
        for (int i = 0; i < 200; ++i) {
            const float bx = st.ball_x, by = st.ball_y;
            p.step_and_stamp();
            if (bx > max_x) max_x = bx;
            if (by > max_y) max_y = by;
            if (bx == max_x && st.ball_x < bx && next_x < 0) next_x = st.ball_x;
            if (by == max_y && st.ball_y < by && next_y < 0) next_y = st.ball_y;
        }
        EXPECT_EQ(max_x, c.turn_x) << c.x;
        EXPECT_EQ(next_x, c.after_x) << c.x;
        EXPECT_EQ(max_y, c.turn_y) << c.y;
        EXPECT_EQ(next_y, c.after_y) << c.y;
    }
}

// Paths whose steps land exactly on a wall: touching it is not passing it, so the ball stands
// there for one pass (at the far walls, where the ball's edge meets the margin; and at 0) and
// turns on the next.
struct ExactWall {
    float x, y, h;
    float right, bottom;  // the positions that touch the right and the bottom wall
};
constexpr ExactWall kExactWalls[] = {
    {7, 13, 0, 595, 338},  // 595 + 42 = 637, 338 + 42 = 380
    {5, 8, 10, 585, 328},  // 585 + 42 + 10 = 637, 328 + 42 + 10 = 380
};

TEST(Bounce, AStepThatLandsExactlyOnAWallTurnsOnTheNextPass) {
    for (const ExactWall& c : kExactWalls) {
        ProgramRun run;
        Program& p = run.replay.program;
        p.start_up();
        PatternValues v = p.pattern();
        v.x = c.x;
        v.y = c.y;
        v.h = c.h;
        p.set_pattern(v);
        p.redraw_work_area();
        const ProgramState& st = p.state();
        std::vector<float> xs, ys;
        for (int i = 0; i < 400; ++i) {
            p.step_and_stamp();
            xs.push_back(st.ball_x);
            ys.push_back(st.ball_y);
        }
        const auto turns = [](const std::vector<float>& path, float wall, float step) {
            const auto at = std::find(path.begin(), path.end(), wall);
            ASSERT_NE(at, path.end()) << "never at " << wall;
            ASSERT_NE(at + 1, path.end());
            EXPECT_EQ(*(at + 1), wall - step) << "after " << wall;
            // Back at the near wall: 0 itself, then the way out again.
            const auto home = std::find(at, path.end(), 0.0f);
            ASSERT_NE(home, path.end()) << "never back at 0 from " << wall;
            ASSERT_NE(home + 1, path.end());
            EXPECT_EQ(*(home + 1), step);
            EXPECT_EQ(*std::max_element(path.begin(), path.end()), wall);
        };
        SCOPED_TRACE(testing::Message() << "X " << c.x << " Y " << c.y << " H " << c.h);
        turns(xs, c.right, c.x);
        turns(ys, c.bottom, c.y);
    }
}

// The render tool's --cycle: the period counts the pass that stands on each wall.
TEST(Bounce, ThePeriodOfAPathThatTouchesTheWallsExactly) {
    ProgramState st;
    st.set_defaults();
    st.work_bottom = 380;
    // X 7: 0 -> 595 in 85 steps and back in 85; Y 13: 0 -> 338 in 26 and back in 26.
    st.param_x = 7;
    st.param_y = 13;
    st.param_h = 0;
    EXPECT_EQ(path_period(st), std::lcm(170, 52));
    st.param_x = 5;
    st.param_y = 8;
    st.param_h = 10;
    // X 5: 117 steps each way; Y 8: 41 each way.
    EXPECT_EQ(path_period(st), std::lcm(234, 82));
}

TEST(Bounce, APeriodLeavesOnlyItsTwoTurningCornersAndTwoPeriodsEraseEverything) {
    ProgramRun run;
    Program& p = run.replay.program;
    p.start_up();
    p.redraw_work_area();
    const Screen& s = run.screen();
    const Pixels sprite = copy_rect(s, 593, 433, 637, 477);
    const std::int64_t period = path_period(p.state());
    EXPECT_EQ(period, 3108);  // lcm(148, 84)
    for (std::int64_t i = 0; i < period; ++i) p.step_and_stamp();
    // With X equal to Y every stamp of the period has its twin but two: the corner (0,0), where
    // the period ends, and the far corner (592,336), where both walls turn the ball at once.
    for (int y = 0; y <= 383; ++y)
        for (int x = 0; x < 640; ++x) {
            int want = 0;
            if (x < 45 && y < 45) want ^= sprite[y * 45 + x];
            if (x >= 592 && x < 637 && y >= 336 && y < 381)
                want ^= sprite[(y - 336) * 45 + x - 592];
            ASSERT_EQ(s.pixel(x, y), want) << x << "," << y;
        }
    for (std::int64_t i = 0; i < period; ++i) p.step_and_stamp();
    for (int y = 0; y <= 383; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(s.pixel(x, y), 0) << x << "," << y;
}

TEST(Keys, TempoStepsAndTheLimitTunes) {
    ProgramRun run;
    std::vector<float> tempos;
    std::string script;
    for (int i = 0; i < 3; ++i) script += "wait 0.2\nkey Down\n";
    for (int i = 0; i < 3; ++i) script += "wait 0.2\n";
    run.replay.load(script + "wait 0.2\n");
    for (int i = 1; i <= 3; ++i)
        run.replay.at(seconds(0.2 * i + 0.15), [&] { tempos.push_back(run.state().tempo); });
    run.replay.run();
    EXPECT_EQ(tempos, (std::vector<float>{5926, 6322, 6666}));
    EXPECT_EQ(run.count_tones(659), 1);
    EXPECT_EQ(run.tones.size(), 2u);  // 15 periods of sound, 1 of silence
}

TEST(Keys, NinetyTwoPressesOfUpReachTwoAndTheNextPlaysTheTune) {
    ProgramRun run;
    std::string script;
    for (int i = 0; i < 93; ++i) script += "wait 0.1\nkey Up\n";
    run.replay.load(script + "wait 0.1\n");
    float after_92 = 0;
    int tunes_after_92 = -1;
    run.replay.at(seconds(9.25), [&] {
        after_92 = run.state().tempo;
        tunes_after_92 = run.count_tones(784);
    });
    run.replay.run();
    EXPECT_EQ(after_92, 2);
    EXPECT_EQ(tunes_after_92, 0);
    EXPECT_EQ(run.state().tempo, 2);
    EXPECT_EQ(run.count_tones(784), 1);
}

TEST(Keys, TempoLimitsAtTheEdges) {
    struct Case {
        float tempo;
        const char* key;
        float after;
        int tune;  // frequency expected, 0 for none
    } cases[] = {
        {6249, "Down", 6666, 0}, {6250, "Down", 6666, 659}, {3, "Up", 2, 0}, {2, "Up", 2, 784}};
    for (const Case& c : cases) {
        ProgramRun run;
        run.replay.at(1, [&] { run.state().tempo = c.tempo; });
        run.replay.load(std::string("wait 0.001\nkey ") + c.key + "\nwait 0.5\n");
        run.replay.run();
        EXPECT_EQ(run.state().tempo, c.after) << c.tempo;
        EXPECT_EQ(run.tones.empty() ? 0 : run.tones.front().frequency, c.tune) << c.tempo;
    }
}

TEST(Keys, MenuHidesTheStripShowsTheValuesAndPutsItBackUnchanged) {
    ProgramRun run;
    Pixels before, hidden, after;
    run.replay.load("wait 1\nkey m\nwait 1\nkey M\nwait 0.5\n");
    run.replay.at(seconds(0.99), [&] { before = copy_rect(run.screen(), 0, 383, 639, 479); });
    run.replay.at(seconds(1.5), [&] { hidden = copy_rect(run.screen(), 0, 383, 639, 479); });
    run.replay.at(seconds(2.4), [&] { after = copy_rect(run.screen(), 0, 383, 639, 479); });
    run.replay.run();
    EXPECT_EQ(count_differences(before, after), 0);
    EXPECT_EQ(run.state().menu_hidden, 0);

    // Hidden: only row 30 shows "X 8      Y 8 ..." in colour 7, columns 2-78.
    for (int y = 383; y < 464; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(hidden[(y - 383) * 640 + x], 0) << x << "," << y;
    Screen probe;
    probe.open_graphics_screen();
    probe.set_cursor(30, 2);
    probe.set_text_colour(7);
    probe.print_text(
        "X 8      Y 8      H 0      I 4      A 14      B 22      S  22        MUSTRINA");
    EXPECT_EQ(count_differences(Pixels(hidden.begin() + (464 - 383) * 640, hidden.end()),
                                copy_rect(probe, 0, 464, 639, 479)),
              0);
}

TEST(Keys, TheParameterLineStaysOnRowThirtyWithSevenTwoDigitValues) {
    ProgramRun run;
    Pixels window_before, window_after;
    run.replay.at(seconds(0.9), [&] {
        Program& p = run.replay.program;
        PatternValues v = p.pattern();
        v.x = v.y = 40;
        v.h = 20;
        v.i = v.a = 15;
        p.set_pattern(v);
        window_before = copy_rect(run.screen(), 0, 0, 639, 463);
    });
    // Probe between the key and the next pass's stamp: the pass that reads M does nothing else.
    run.replay.load("wait 0.95\nkey M\nwait 0.05\n");
    run.replay.at(seconds(0.95) + kDefaultPass / 2,
                  [&] { window_after = copy_rect(run.screen(), 0, 0, 639, 463); });
    run.replay.run();
    EXPECT_EQ(run.state().menu_hidden, 1);
    EXPECT_EQ(run.screen().raw_cursor_row(), 30);
    // Rows 1..29 were not scrolled: what changed there is at most the stamps of one pass.
    int changed_rows = 0;
    for (int y = 0; y < 464; ++y)
        for (int x = 0; x < 640; ++x)
            if (window_before[y * 640 + x] != window_after[y * 640 + x]) {
                ++changed_rows;
                break;
            }
    EXPECT_LE(changed_rows, 2 * 45);
    EXPECT_TRUE(cell_is_text(run.screen(), 30, 80, 7));  // the last "A" of the name
}

TEST(Keys, ColourSwitchTwiceGivesTheColoursBack) {
    ProgramRun run;
    std::vector<std::pair<float, float>> seen;
    run.replay.load("wait 0.5\nkey f\nwait 0.5\nkey F\nwait 0.5\n");
    auto look = [&] { seen.emplace_back(run.state().colour_i, run.state().colour_a); };
    run.replay.at(seconds(0.9), look);
    run.replay.at(seconds(1.4), look);
    run.replay.run();
    EXPECT_EQ(seen, (std::vector<std::pair<float, float>>{{0, 7}, {4, 14}}));
    EXPECT_EQ(run.state().colour_off, 0);
}

TEST(Keys, PauseEndedByEscapeGoesOn) {
    ProgramRun run;
    std::int64_t passes_at_pause = 0;
    run.replay.load("wait 0.5\nkey P\nwait 1\nkey Esc\nwait 1\n");
    run.replay.at(seconds(1.2), [&] { passes_at_pause = run.state().passes; });
    const bool ended = run.replay.run();
    EXPECT_FALSE(ended);
    EXPECT_EQ(passes_at_pause, 10);  // the pass that read P waits; nothing moves meanwhile
    EXPECT_GT(run.state().passes, passes_at_pause + 10);
}

TEST(Keys, EscapeEndsTheProgram) {
    ProgramRun run;
    run.replay.load("wait 0.5\nkey Esc\nwait 1\n");
    EXPECT_TRUE(run.replay.run());
    EXPECT_EQ(run.state().passes, 10);
}

TEST(Keys, MirrorRestartsWithASymmetricPattern) {
    ProgramRun run;
    run.replay.load("wait 0.5\nkey s\nwait 3\n");
    run.replay.run();
    EXPECT_EQ(run.state().mirror_on, 1);
    const Screen& s = run.screen();
    for (int y = 0; y <= 383; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(s.pixel(x, y), s.pixel(639 - x, y)) << x << "," << y;
}

TEST(Keys, BackspaceClearsAndRestartsFromTheCorner) {
    ProgramRun run;
    run.replay.load("wait 1\nkey Backspace\nwait 0.06\n");
    run.replay.run();
    EXPECT_EQ(run.state().ball_x, 8);
    EXPECT_EQ(run.state().ball_y, 8);
}

TEST(Keys, ManyKeysTypedDuringOnePassActOnce) {
    ProgramRun run;
    run.replay.load("wait 0.5\ntype kkk\nwait 0.5\n");
    run.replay.run();
    EXPECT_EQ(run.state().click_on, 1);
    EXPECT_EQ(run.count_tones(1100), 0);  // no effect 1 for the dropped keys
}

TEST(Keys, OtherKeysPlayTheRiseAndFall) {
    ProgramRun run;
    run.replay.load("wait 0.5\nkey Enter\nwait 1\n");
    run.replay.run();
    ASSERT_EQ(run.tones.size(), 33u);
    EXPECT_EQ(run.tones.front().frequency, 800);
    EXPECT_EQ(run.tones[12].frequency, 2000);
    EXPECT_EQ(run.tones[13].frequency, 2000);
    EXPECT_EQ(run.tones.back().frequency, 100);
}

TEST(Keys, ClicksAtEveryWallContact) {
    // K alone lets the ball go on, so its first wall contacts come much later; Backspace then
    // puts the ball at the corner, where the next pass meets the left and the top wall.
    ProgramRun corner;
    corner.replay.load("wait 0.01\nkey K\nwait 0.1\nkey Backspace\nwait 0.1\n");
    corner.replay.run();
    ASSERT_EQ(corner.tones.size(), 6u);  // left and top contact, three tones each
    EXPECT_GE(corner.tones[0].frequency, 4300);
    EXPECT_LT(corner.tones[0].frequency, 4400);
    EXPECT_EQ(corner.tones[1].frequency, corner.tones[0].frequency - 1000);
    EXPECT_EQ(corner.tones[2].frequency, corner.tones[0].frequency - 2000);
}

TEST(ErrorHandler, OtherFailuresRestoreThePanelAndSoundTheTone) {
    ProgramRun run;
    Program& p = run.replay.program;
    p.start_up();
    p.redraw_work_area();
    for (int i = 0; i < 300; ++i) p.step_and_stamp();
    const Pixels before = copy_screen(run.screen());
    EXPECT_EQ(p.handle_error(5), ErrorResolution::Resume);
    EXPECT_EQ(count_differences(before, copy_screen(run.screen())), 0);
    ASSERT_EQ(run.tones.size(), 63u);
    EXPECT_EQ(run.tones.front().frequency, 201);
    EXPECT_EQ(run.tones[60].frequency, 6681);
    EXPECT_EQ(run.tones.back().frequency, 333);
    EXPECT_EQ(run.tones.back().periods, 165);
    EXPECT_EQ(run.screen().text_colour(), 13);
}

TEST(ErrorHandler, AMirroredStampThatDoesNotFitIsMissingAndThePatternGoesOn) {
    // B lowered to 10 with S left at 22, then the mirror on.
    ProgramRun run;
    std::int64_t redraw_pass = 0;
    run.replay.at(seconds(0.3), [&] {
        PatternValues v = run.replay.program.pattern();
        v.b = 10;
        run.replay.program.set_pattern(v);
        run.replay.program.build_ball_sprite();
    });
    run.replay.load("wait 0.31\nkey S\nwait 30\n");
    run.replay.at(seconds(0.32), [&] { redraw_pass = run.state().passes; });
    run.replay.run();
    EXPECT_GT(run.count_tones(333), 2);
    EXPECT_EQ(run.count_tones(333), run.replay.program.loop_resumes());

    // The same pattern drawn without any handler: identical pixels in the work area.
    ProgramRun reference;
    Program& p = reference.replay.program;
    p.start_up();
    PatternValues v = p.pattern();
    v.b = 10;
    p.set_pattern(v);
    reference.state().mirror_on = 1;
    p.build_ball_sprite();
    p.redraw_work_area();
    const std::int64_t passes = run.state().passes - redraw_pass;
    for (std::int64_t i = 0; i < passes; ++i) {
        try {
            p.step_and_stamp();
        } catch (const mustrina::Failure& f) {
            ASSERT_EQ(f.kind, 5);
        }
    }
    EXPECT_EQ(count_differences(copy_rect(run.screen(), 0, 0, 639, 383),
                                copy_rect(reference.screen(), 0, 0, 639, 383)),
              0);
}

namespace {

struct StackRun {
    std::int64_t redraws = 0, resumes = 0;
};

void* many_redraws_and_resumes(void* arg) {
    auto* out = static_cast<StackRun*>(arg);
    auto owned = std::make_unique<ProgramRun>();  // the machine's screen alone is 300 KiB
    ProgramRun& run = *owned;
    Program& p = run.replay.program;
    HeadlessHost& host = run.replay.host;
    // Every pass after a redraw fails twice at the mirrored stamp (S 22 above B 10), then a
    // Backspace starts the pattern again: redraws and error resumes, over and over.
    std::function<void()> keep_typing = [&] {
        if (p.redraws() + p.loop_resumes() >= 100'000) throw RunEnded{};
        host.type_key("\b");
        host.schedule(host.now() + kTicksPerSecond / 2, keep_typing);
    };
    run.replay.at(1, [&] {
        ProgramState& st = run.state();
        PatternValues v = p.pattern();
        v.b = 10;
        p.set_pattern(v);
        st.tempo = 2;
        st.mirror_on = 1;
        p.build_ball_sprite();
        keep_typing();
    });
    try {
        p.run();
    } catch (const RunEnded&) {
    }
    out->redraws = p.redraws();
    out->resumes = p.loop_resumes();
    return nullptr;
}

}  // namespace

TEST(DriverLoop, AHundredThousandRedrawsAndResumesDoNotGrowTheStack) {
    // A stack of 256 KiB: any nesting per redraw or resume would overflow it long before the end.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    StackRun result;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, many_redraws_and_resumes, &result), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_GE(result.redraws + result.resumes, 100'000);
    EXPECT_GT(result.redraws, 30'000);
    EXPECT_GT(result.resumes, 60'000);
}

TEST(ErrorHandler, OutOfMemoryShowsItsPanelAndEndsAfterTwoSecondsOrAKey) {
    for (const bool key : {false, true}) {
        ProgramRun run;
        Program& p = run.replay.program;
        p.start_up();
        p.redraw_work_area();
        const Ticks start = run.replay.host.now();
        // The sound of effect 5 comes first; the pause starts when the text stands.
        if (key) run.replay.at(start + seconds(1), [&] { run.replay.host.type_key("x"); });
        EXPECT_THROW(p.run_statement([] { throw std::bad_alloc(); }), ProgramEnd);
        const Ticks took = run.replay.host.now() - start;
        // Effect 5 is 31 tone-rest pairs of 3 periods; in foreground its last call returns while
        // the rest before it has one period left, four periods before the sound ends.
        const Ticks effect5 = (62 * 3 - 4) * kTicksPerSoundPeriod;
        EXPECT_EQ(took, key ? seconds(1) : effect5 + ticks_from_timer_ticks(36));
        // "Fehler 14    Zuwenig Speicherplatz" in colour 13 from row 8, column 20; the panel stays.
        Screen probe;
        probe.open_graphics_screen();
        probe.set_cursor(8, 20);
        probe.set_text_colour(13);
        probe.print_text("Fehler 14     Zuwenig Speicherplatz");
        EXPECT_EQ(count_differences(copy_rect(run.screen(), 152, 112, 439, 127),
                                    copy_rect(probe, 152, 112, 439, 127)),
                  0);
    }
}

TEST(ErrorHandler, APrinterFailureAsksAndRetriesTheStatementFromItsStart) {
    ProgramRun run;
    Program& p = run.replay.program;
    p.start_up();
    p.redraw_work_area();
    const Pixels before = copy_screen(run.screen());
    run.replay.at(run.replay.host.now() + seconds(2), [&] { run.replay.host.type_key(" "); });
    int attempts = 0;
    p.run_statement([&] {
        ++attempts;
        if (attempts == 1) throw mustrina::Failure{27};
    });
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(count_differences(before, copy_screen(run.screen())), 0);

    // Escape gives up: the program goes on at the top of the animation loop.
    run.replay.at(run.replay.host.now() + seconds(2), [&] { run.replay.host.type_key("\x1b"); });
    attempts = 0;
    EXPECT_THROW(p.run_statement([&] {
        ++attempts;
        throw mustrina::Failure{24};
    }),
                 ResumeLoop);
    EXPECT_EQ(attempts, 1);
}
