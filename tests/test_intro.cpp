// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "extras/intro.h"
#include "platform/cp437.h"
#include "platform/failure.h"
#include "platform/numeric.h"
#include "run/replay.h"
#include "support/screen_views.h"

namespace mustrina {
namespace {

using Snapshot = std::vector<std::uint8_t>;

using test_support::snapshot;
int at(const Snapshot& s, int x, int y) {
    return s[static_cast<std::size_t>(y) * kScreenWidth + x];
}

// The background tile as colour indices, row by row.
constexpr int kTilePixels[8][8] = {
    {2, 10, 10, 2, 10, 10, 2, 2}, {10, 6, 10, 2, 10, 6, 10, 2}, {10, 10, 2, 2, 2, 10, 10, 2},
    {2, 2, 2, 2, 2, 2, 2, 10},    {10, 10, 2, 2, 2, 10, 10, 2}, {10, 6, 10, 2, 10, 6, 10, 2},
    {2, 10, 10, 2, 10, 10, 2, 2}, {2, 2, 2, 10, 2, 2, 2, 2},
};

struct Box {
    int x1, y1, x2, y2;
    bool covers(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    bool inside(int x, int y) const { return x > x1 && x < x2 && y > y1 && y < y2; }
};
constexpr Box kOuter{0, 0, 639, 479};
constexpr Box kTextBox{35, 20, 605, 305};
constexpr Box kSwatchBox{35, 330, 85, 455};
constexpr Box kRosetteBox{335, 330, 605, 455};

// The swatch items and the colours each one shows.
struct Swatch {
    const char* item;
    std::set<int> colours;
};
const Swatch kSwatches[16] = {
    {"20201010", {5, 0}},  {"12202110", {6, 1}},   {"20121021", {9, 4}}, {"20031003", {9, 8}},
    {"32003100", {3, 1}},  {"11022201", {8, 3}},   {"01020201", {8, 2}}, {"03000300", {2}},
    {"03020301", {10, 2}}, {"03230313", {14, 10}}, {"03330333", {14}},   {"02330133", {14, 12}},
    {"01320231", {12, 6}}, {"00320031", {12, 4}},  {"00300030", {4}},    {"00200010", {4, 0}},
};

const std::set<int> kRosetteColours = {1, 4, 5, 9, 10, 11, 12, 13, 14};

std::int64_t hundredths(int h, int m, int s, int c) { return ((h * 60 + m) * 60 + s) * 100LL + c; }

// The rosettes as the intro's rules give them, computed here on their own.
struct Rosette {
    float col, k, cx, cy;
    int length(int ray, bool single = true) const {  // ray 0..120, angle 3 * ray
        const float a = 3.0f * static_cast<float>(ray);
        if (!single) return static_cast<int>(std::floor(15 * std::sin(a / (57.295 / k)) + 20));
        const float q = 57.295f / k;
        const float arg = a / q;
        const float s = std::sin(arg);
        const float scaled = 15.0f * s;
        return static_cast<int>(std::floor(scaled + 20.0f));
    }
};

std::vector<Rosette> rosettes(std::int64_t time_of_day, int count) {
    Random rnd;
    rnd.seed_random(
        static_cast<double>(static_cast<float>(static_cast<double>(time_of_day) / 100.0)));
    std::vector<Rosette> out;
    for (int i = 0; i < count; ++i) {
        Rosette r;
        do r.col = std::floor(14 * rnd.random_unit()) + 1;
        while (r.col == 2 || r.col == 3 || r.col == 6 || r.col == 7 || r.col == 8);
        r.k = std::floor(5 * rnd.random_unit()) + 3;
        r.cx = 190 * rnd.random_unit() + 375;
        r.cy = 44 * rnd.random_unit() + 370;
        out.push_back(r);
    }
    return out;
}

// The intro's screen after `rays` rays, through the whole program.
Snapshot intro_after_rays(std::int64_t time_of_day, int rays) {
    ReplayOptions options;
    options.time_of_day_hundredths = time_of_day;
    Replay replay(options);
    replay.load("wait " + std::to_string(rays / 300 + 1));
    Snapshot shot;
    replay.at(static_cast<Ticks>(rays) * kRayInterval,
              [&] { shot = snapshot(replay.machine.screen); });
    EXPECT_FALSE(replay.run());  // still in the intro when the script ends
    EXPECT_EQ(replay.program.state().passes, 0);
    return shot;
}

TEST(Intro, PageBackgroundBoxesAndSwatchesArePixelExact) {
    const Snapshot shot = intro_after_rays(hundredths(10, 11, 12, 13), 400);
    ASSERT_EQ(shot.size(), static_cast<std::size_t>(kScreenPixels));

    // The four outlines in colour 8.
    int wrong = 0;
    for (const Box& b : {kOuter, kTextBox, kSwatchBox, kRosetteBox}) {
        for (int x = b.x1; x <= b.x2; ++x)
            wrong += (at(shot, x, b.y1) != 8) + (at(shot, x, b.y2) != 8);
        for (int y = b.y1; y <= b.y2; ++y)
            wrong += (at(shot, b.x1, y) != 8) + (at(shot, b.x2, y) != 8);
    }
    EXPECT_EQ(wrong, 0) << "outline pixels not in colour 8";

    // Everything between the frame and the boxes is the tile, anchored to the screen.
    wrong = 0;
    for (int y = 1; y < 479; ++y)
        for (int x = 1; x < 639; ++x) {
            if (kTextBox.covers(x, y) || kSwatchBox.covers(x, y) || kRosetteBox.covers(x, y))
                continue;
            if (at(shot, x, y) != kTilePixels[y % 8][x % 8]) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "background pixels off the tile";

    // The text page: each row built from its blanks and its text, shown in colour 10.
    struct Row {
        int lead;
        const char* text;
        int trail;
    };
    const Row rows[17] = {
        {0, "", 0},
        {0, "", 0},
        {27, "*******  MUSTRINA  *******", 22},
        {0, "", 0},
        {6, "Mit dem Programm können tausende verschiedene  Muster erzeugt werden.", 0},
        {6, "Schon durch kleine Änderungen von  X, Y, B, H, S  ergeben sich völlig", 0},
        {6, "andere Muster. Aber auch die Farbwerte bereiten viele Überraschungen.", 0},
        {0, "", 0},
        {6, "·······  Und wem 10000 Muster noch nicht reichen :            ·······", 0},
        {6, "·······           Es gibt ein kleines Geheimnis zu entdecken! ·······", 0},
        {0, "", 0},
        {75, "", 0},
        {75, "", 0},
        {0, "", 0},
        {6, "Alle (!) Muster werden durch Eingabe ihrer Werte exakt reproduzierbar", 0},
        {0, "", 0},
        {54, "Weiter mit bel. Taste", 0},
    };
    Screen page;
    page.open_graphics_screen();
    page.set_text_colour(10);
    for (const Row& r : rows) {
        const std::string line =
            std::string(r.lead, ' ') + cp437(r.text) + std::string(r.trail, ' ');
        ASSERT_TRUE(line.empty() || line.size() == 75) << r.text;
        if (std::string(r.text).find("·") != std::string::npos) {
            EXPECT_NE(line.find('\xFA'), std::string::npos);
        }
        page.print_line(line);
    }
    wrong = 0;
    for (int y = kTextBox.y1 + 1; y < kTextBox.y2; ++y)
        for (int x = kTextBox.x1 + 1; x < kTextBox.x2; ++x)
            wrong += at(shot, x, y) != page.pixel(x, y);
    EXPECT_EQ(wrong, 0) << "text page pixels";

    // Swatch k: x 46..74, y 329 + 7k .. 336 + 7k; black outline, inside the two-row tile of its
    // item's digits times 85, anchored like every tile.
    wrong = 0;
    for (int k = 1; k <= 16; ++k) {
        const Swatch& sw = kSwatches[k - 1];
        const int top = 329 + 7 * k, bottom = 336 + 7 * k;
        std::set<int> seen;
        for (int y = top; y <= bottom; ++y)
            for (int x = 46; x <= 74; ++x) {
                const int c = at(shot, x, y);
                if (y == top || y == bottom || x == 46 || x == 74) {
                    wrong += c != 0;
                    continue;
                }
                int expected = 0;
                for (int bit = 0; bit < 4; ++bit) {
                    const int byte = (sw.item[(y % 2) * 4 + bit] - '0') * 85;
                    expected |= ((byte >> (7 - x % 8)) & 1) << bit;
                }
                wrong += c != expected;
                seen.insert(c);
            }
        EXPECT_EQ(seen, sw.colours) << "swatch " << k;
    }
    EXPECT_EQ(wrong, 0) << "swatch pixels";

    // The rest of the swatch box is black.
    wrong = 0;
    for (int y = kSwatchBox.y1 + 1; y < kSwatchBox.y2; ++y)
        for (int x = kSwatchBox.x1 + 1; x < kSwatchBox.x2; ++x)
            if (!(x >= 46 && x <= 74 && y >= 336 && y <= 448)) wrong += at(shot, x, y) != 0;
    EXPECT_EQ(wrong, 0) << "swatch box background";
}

// The rosettes, ray by ray, against the rules computed here: colours, centres, lengths in single
// precision, and the direction that each command leaves for the next ray.
TEST(Intro, RosettesFollowTheirRules) {
    int precision_sensitive = 0;
    for (const std::int64_t tod : {hundredths(0, 0, 0, 0), hundredths(10, 11, 12, 13),
                                   hundredths(17, 3, 41, 77), hundredths(23, 59, 59, 99)}) {
        SCOPED_TRACE(tod);
        const int rays = 121 * 5 + 37;
        const std::vector<Rosette> ros = rosettes(tod, 6);
        const Snapshot shot = intro_after_rays(tod, rays);

        Screen model;
        Draw draw(model);
        for (int n = 0; n < rays; ++n) {
            const Rosette& r = ros[n / 121];
            const int ray = n % 121;
            const int length = r.length(ray);
            EXPECT_TRUE(length >= 5 && length <= 35);
            if (length != r.length(ray, false)) ++precision_sensitive;
            draw.set_point(round_half_even(r.cx), round_half_even(r.cy), 0);
            std::string commands = "C";
            commands += number_text(r.col);
            commands += "R";
            commands += number_text(static_cast<float>(length));
            commands += "ta";
            commands += number_text(3.0f * static_cast<float>(ray));
            draw.turtle_draw(commands);
        }
        int wrong = 0;
        for (int y = kRosetteBox.y1 + 1; y < kRosetteBox.y2; ++y)
            for (int x = kRosetteBox.x1 + 1; x < kRosetteBox.x2; ++x) {
                wrong += at(shot, x, y) != model.pixel(x, y);
                const int c = at(shot, x, y);
                EXPECT_TRUE(c == 0 || kRosetteColours.count(c)) << "colour " << c;
            }
        EXPECT_EQ(wrong, 0) << "rosette pixels";
    }
    // The comparison would have caught rays computed in double precision.
    EXPECT_GT(precision_sensitive, 0);
}

// The first ray of each rosette points right from its centre and is 20 long: what it changes is
// part of that 21-pixel run, which is in the rosette's colour afterwards.
TEST(Intro, FirstRayOfEveryRosetteIsTwentyLong) {
    const std::int64_t tod = hundredths(8, 30, 0, 5);
    const std::vector<Rosette> ros = rosettes(tod, 8);
    ReplayOptions options;
    options.time_of_day_hundredths = tod;
    Replay replay(options);
    replay.load("wait 4");
    std::vector<Snapshot> before(8), after(8);
    for (int j = 0; j < 8; ++j) {
        if (j > 0)
            replay.at(121 * j * kRayInterval,
                      [&, j] { before[j] = snapshot(replay.machine.screen); });
        replay.at((121 * j + 1) * kRayInterval,
                  [&, j] { after[j] = snapshot(replay.machine.screen); });
    }
    replay.run();
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        const int cx = round_half_even(ros[j].cx), cy = round_half_even(ros[j].cy);
        const int col = static_cast<int>(ros[j].col);
        EXPECT_TRUE(kRosetteColours.count(col));
        for (int x = cx; x <= cx + 20; ++x) EXPECT_EQ(at(after[j], x, cy), col) << x;
        int changed_elsewhere = 0;
        for (int y = kRosetteBox.y1 + 1; y < kRosetteBox.y2; ++y)
            for (int x = kRosetteBox.x1 + 1; x < kRosetteBox.x2; ++x) {
                const int old = j == 0 ? 0 : at(before[j], x, y);
                if (at(after[j], x, y) != old && !(y == cy && x >= cx && x <= cx + 20))
                    ++changed_elsewhere;
            }
        EXPECT_EQ(changed_elsewhere, 0);
        if (j == 0) {
            EXPECT_NE(at(after[0], cx + 21, cy), col);
        }
    }
}

TEST(Intro, NoRosetteIsEverInAForbiddenColour) {
    const Snapshot shot = intro_after_rays(hundredths(3, 14, 15, 92), 300 * 90);
    std::set<int> seen;
    for (int y = kRosetteBox.y1 + 1; y < kRosetteBox.y2; ++y)
        for (int x = kRosetteBox.x1 + 1; x < kRosetteBox.x2; ++x) seen.insert(at(shot, x, y));
    seen.erase(0);
    for (int c : seen) EXPECT_TRUE(kRosetteColours.count(c)) << c;
    EXPECT_GE(seen.size(), 5u);  // many rosettes of several colours were drawn
}

// A key typed before the rosettes begin (while the page is drawn) ends the intro right after the
// first ray, and is consumed with both bytes of an extended key; Escape ends the program.
TEST(Intro, AKeyTypedEarlyEndsItAfterTheFirstRay) {
    for (const char* key : {"a", "Space", "Enter", "F1", "Down", "Alt+X", "Esc"}) {
        SCOPED_TRACE(key);
        const std::int64_t tod = hundredths(14, 0, 0, 0);
        ReplayOptions options;
        options.time_of_day_hundredths = tod;
        Replay replay(options);
        replay.load(std::string("key ") + key + "\nwait 1");
        Machine& m = replay.machine;
        if (std::string(key) == "Esc") {
            EXPECT_THROW(show_intro(m), ProgramEnd);
        } else {
            EXPECT_NO_THROW(show_intro(m));
        }
        EXPECT_TRUE(m.keys.empty());
        EXPECT_EQ(m.keyboard.pending_byte(), -1);

        const Rosette r = rosettes(tod, 1)[0];
        const int cx = round_half_even(r.cx), cy = round_half_even(r.cy);
        int ray_pixels = 0, other = 0;
        for (int y = kRosetteBox.y1 + 1; y < kRosetteBox.y2; ++y)
            for (int x = kRosetteBox.x1 + 1; x < kRosetteBox.x2; ++x) {
                const int c = m.screen.pixel(x, y);
                if (y == cy && x >= cx && x <= cx + 20)
                    ray_pixels += c == static_cast<int>(r.col);
                else
                    other += c != 0;
            }
        EXPECT_EQ(ray_pixels, 21);
        EXPECT_EQ(other, 0);
    }
}

// Through the whole program: the key that ends the intro reaches none of the key commands.
TEST(Intro, TheKeyThatEndsItNeverReachesTheAnimationLoop) {
    struct Recorder final : PrinterDevice {
        std::string bytes;
        void send(std::string_view b) override { bytes.append(b); }
    };
    for (const char* key : {"Down", "Up", "D", "K", "Backspace"}) {
        SCOPED_TRACE(key);
        Recorder printer;
        ReplayOptions options;
        options.printer = &printer;
        Replay replay(options);
        replay.load(std::string("wait 0.7\nkey ") + key + "\nwait 1");
        EXPECT_FALSE(replay.run());
        const ProgramState& st = replay.program.state();
        EXPECT_GT(st.passes, 10);  // the intro ended and the pattern ran
        EXPECT_EQ(st.tempo, 5555);
        EXPECT_EQ(st.click_on, 0);
        EXPECT_TRUE(printer.bytes.empty());
        EXPECT_TRUE(replay.machine.keys.empty());
        EXPECT_EQ(replay.machine.keyboard.pending_byte(), -1);
    }
}

TEST(Intro, EscapeDuringTheRosettesEndsTheProgram) {
    Replay replay;
    replay.load("wait 0.5\nkey Esc\nwait 2");
    Snapshot at_escape;
    // Just before the key, in the wait after the last ray.
    replay.at(parse_seconds("0.5") - 1, [&] { at_escape = snapshot(replay.machine.screen); });
    EXPECT_TRUE(replay.run());  // ended by itself, before the script did
    EXPECT_EQ(replay.host.now(), parse_seconds("0.5"));
    EXPECT_EQ(replay.program.state().passes, 0);
    // Start-up did not go on: the screen is still the intro, the last ray included.
    EXPECT_EQ(snapshot(replay.machine.screen), at_escape);
    EXPECT_EQ(replay.machine.screen.pixel(0, 0), 8);
}

}  // namespace
}  // namespace mustrina
