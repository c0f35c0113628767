// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw.h"
#include "platform/failure.h"
#include "support/failure_of.h"
#include "support/screen_views.h"

namespace mustrina {
namespace {

using Pixels = std::set<std::pair<int, int>>;

using mustrina::test_support::failure_of;
using mustrina::test_support::snapshot;

// A screen area as a picture: "." for colour 0, a hex digit for any other colour.
std::string picture(const Screen& s, int x0, int y0, int w, int h) {
    std::string out;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const int c = s.pixel(x, y);
            // The colour is used as an index, so it has to be 0 to 15.
            out += c == 0 ? '.' : "0123456789ABCDEF"[c];
        }
        // The last row gets its line end too, which is what joined() produces for the expected
        // side.
        out += '\n';
    }
    return out;
}

// Paints a picture written in the same notation onto the screen.
void paint(Screen& s, int x0, int y0, const std::vector<std::string>& rows) {
    for (int j = 0; j < static_cast<int>(rows.size()); ++j)
        for (int i = 0; i < static_cast<int>(rows[j].size()); ++i) {
            const char c = rows[j][i];
            // Read as a hex digit, so E paints colour 14. A character that is neither a dot nor a
            // hex digit makes std::stoi throw.
            s.set_pixel(x0 + i, y0 + j, c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16));
        }
}

std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& r : rows) out += r + '\n';
    return out;
}

// Something drawn in colour 0 on a black screen does not show up here, so tests that use this set
// draw in other colours.
Pixels lit_pixels(const Screen& s) {
    Pixels out;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (s.pixel(x, y) != 0) out.insert({x, y});
    return out;
}

// The region by its definition: 4-connected non-border pixels around the seed.
std::vector<bool> region_of(const Screen& s, int sx, int sy, int border) {
    // A breadth-first search that serves as the independent reference for the fills. It has to run
    // before the fill under test, because it reads the border and the inside from the picture as
    // it stands. The seed must lie on the screen; a seed on the border gives an empty region.
    std::vector<bool> in(kScreenPixels, false);
    if (s.pixel(sx, sy) == border) return in;
    std::queue<std::pair<int, int>> q;
    q.push({sx, sy});
    in[sy * kScreenWidth + sx] = true;
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (auto& n : nb) {
            if (n[0] < 0 || n[0] >= kScreenWidth || n[1] < 0 || n[1] >= kScreenHeight) continue;
            const int i = n[1] * kScreenWidth + n[0];
            if (in[i] || s.pixel(n[0], n[1]) == border) continue;
            // Marked when queued, not when taken out, so that a pixel reached from several
            // neighbours enters the queue once.
            in[i] = true;
            q.push({n[0], n[1]});
        }
    }
    return in;
}

// The tile colour of a pixel by the anchoring rule.
int tile_colour(std::string_view tile, int x, int y) {
    // A tile row is four bytes, one for each bit of the colour, and a short last row is filled up
    // with zero bytes: 9 bytes make 3 rows, "Abc" makes 1. An empty tile would give 0 rows and a
    // division by zero below.
    const int rows = static_cast<int>((tile.size() + 3) / 4);
    int c = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t i = static_cast<std::size_t>(y % rows) * 4 + k;
        const int byte = i < tile.size() ? static_cast<unsigned char>(tile[i]) : 0;
        // Byte k supplies bit k of the colour, and its highest bit belongs to x mod 8 = 0. For
        // "Abc" at x = 1, bit 6 is set in 65, 98 and 99, which gives 1 + 2 + 4 = 7.
        c |= ((byte >> (7 - x % 8)) & 1) << k;
    }
    return c;
}

// Appending one by one keeps zero bytes, which a string built from a C literal would end at.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

class DrawTest : public ::testing::Test {
protected:
    // Fixtures are allocated on the heap by the framework; the screen is 300 KB.
    Screen screen;
    // Declared after the screen because members are built in that order and this one is
    // constructed from it.
    Draw draw{screen};

    // Every pixel of the region around the seed (on the picture before the fill) must show
    // what `expected` says; every other pixel must be unchanged.
    void expect_region_painted(const std::vector<std::uint8_t>& before, const std::vector<bool>& in,
                               const std::function<int(int, int)>& expected) {
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const int i = y * kScreenWidth + x;
                const int want = in[i] ? expected(x, y) : before[i];
                // Each wrong pixel is counted but the first five alone are reported, so a fill
                // gone astray does not print hundreds of thousands of messages.
                if (screen.pixel(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is "
                                  << int(screen.pixel(x, y)) << ", expected " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
};

// --- Lines ---------------------------------------------------------------------------------

TEST_F(DrawTest, LineStepsEarlierThanRounding) {
    // The exact heights at x = 1 to 3 are 0.25, 0.5 and 0.75. Rounding would keep x = 1 on row 0,
    // but the line has already stepped there.
    draw.draw_line(0, 0, 4, 1, 1);
    EXPECT_EQ(picture(screen, 0, 0, 5, 2), joined({"1....", ".1111"}));
    EXPECT_EQ(draw.cursor_x(), 4);
    EXPECT_EQ(draw.cursor_y(), 1);

    Screen other;
    Draw reversed(other);
    // With its ends swapped the line covers the same pixels, since it is walked from the smaller x
    // either way; the cursor still goes to the end named second.
    reversed.draw_line(4, 1, 0, 0, 1);
    EXPECT_EQ(picture(other, 0, 0, 5, 2), joined({"1....", ".1111"}));
    EXPECT_EQ(reversed.cursor_x(), 0);
    EXPECT_EQ(reversed.cursor_y(), 0);
}

TEST_F(DrawTest, SteepLineRunsFromTheSmallerX) {
    // Walked from (2, 10), the line leaves its first column after a single pixel, then spends four
    // rows on x = 3 and three on x = 4. That is the early step of the flat line, seen along y.
    draw.draw_line(2, 10, 4, 3, 3);
    EXPECT_EQ(picture(screen, 2, 3, 3, 8),
              joined({"..3", "..3", "..3", ".3.", ".3.", ".3.", ".3.", "3.."}));
}

TEST(DrawLine, PixelTable) {
    struct Case {
        int x1, y1, x2, y2;
        Pixels expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 5, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {10, 5, 3, 7, {{3, 7}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 5}, {9, 5}, {10, 5}}},
        {1, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {3, 5, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        {5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {7, 7, 7, 7, {{7, 7}}},
    };
    for (const auto& c : cases) {
        auto screen = std::make_unique<Screen>();
        Draw draw(*screen);
        // Shifts each case well away from the edges so that clipping plays no part; the result is
        // shifted back before it is compared.
        constexpr int kOff = 100;
        draw.draw_line(c.x1 + kOff, c.y1 + kOff, c.x2 + kOff, c.y2 + kOff, 6);
        Pixels got;
        for (auto [x, y] : lit_pixels(*screen)) got.insert({x - kOff, y - kOff});
        EXPECT_EQ(got, c.expected)
            << "line (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
    }
}

TEST_F(DrawTest, LinesClipAtTheEdgesWithoutWrapping) {
    // A pixel at x = 640 written by plain row arithmetic would appear at x = 0 one row further
    // down. Comparing the complete set of lit pixels catches such strays.
    draw.draw_line(630, 10, 650, 10, 2);
    draw.draw_line(-5, -5, 5, 5, 3);
    draw.draw_line(-100000, 470, 100000, 470, 4);  // only the visible stretch is walked
    Pixels want;
    for (int x = 630; x <= 639; ++x) want.insert({x, 10});
    for (int i = 0; i <= 5; ++i) want.insert({i, i});
    for (int x = 0; x < kScreenWidth; ++x) want.insert({x, 470});
    EXPECT_EQ(lit_pixels(screen), want);
}

// --- Boxes ---------------------------------------------------------------------------------

TEST_F(DrawTest, BoxOutlineAndCursorAtTheSecondCorner) {
    draw.draw_box(5, 3, 1, 0, 2);
    EXPECT_EQ(picture(screen, 0, 0, 7, 5),
              joined({".22222.", ".2...2.", ".2...2.", ".22222.", "......."}));
    EXPECT_EQ(draw.cursor_x(), 1);
    EXPECT_EQ(draw.cursor_y(), 0);
}

TEST_F(DrawTest, FillBoxCornersInAnyOrderAndClipped) {
    // Both corners belong to the box, so x 1 to 3 and y 2 to 4 make 3 x 3 pixels.
    draw.fill_box(3, 4, 1, 2, 5);
    EXPECT_EQ(picture(screen, 0, 1, 5, 5), joined({".....", ".555.", ".555.", ".555.", "....."}));
    EXPECT_EQ(draw.cursor_x(), 1);
    EXPECT_EQ(draw.cursor_y(), 2);

    Screen other;
    Draw d(other);
    // Of x -10 to 5 and y -10 to 3 there remain 6 x 4 visible pixels; of the next box, 4 x 4 in
    // the opposite corner.
    d.fill_box(5, -10, -10, 3, 7);      // reaches off the top and left
    d.fill_box(700, 476, 636, 500, 7);  // off the right and bottom
    Pixels want;
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 5; ++x) want.insert({x, y});
    for (int y = 476; y <= 479; ++y)
        for (int x = 636; x <= 639; ++x) want.insert({x, y});
    EXPECT_EQ(lit_pixels(other), want);
}

// --- Circles -------------------------------------------------------------------------------

TEST_F(DrawTest, CirclesOfRadiusZeroOneAndFive) {
    // Radius 0 is a single pixel, and radius 1 is four pixels round an untouched centre.
    draw.draw_circle(10, 10, 0, 1);
    draw.draw_circle(30, 10, 1, 1);
    draw.draw_circle(50, 50, 5, 14);
    EXPECT_EQ(picture(screen, 9, 9, 3, 3), joined({"...", ".1.", "..."}));
    EXPECT_EQ(picture(screen, 29, 9, 3, 3), joined({".1.", "1.1", ".1."}));
    EXPECT_EQ(picture(screen, 44, 44, 13, 13), joined({
                                                   ".............",
                                                   "....EEEEE....",
                                                   "...E.....E...",
                                                   "..E.......E..",
                                                   ".E.........E.",
                                                   ".E.........E.",
                                                   ".E.........E.",
                                                   ".E.........E.",
                                                   ".E.........E.",
                                                   "..E.......E..",
                                                   "...E.....E...",
                                                   "....EEEEE....",
                                                   ".............",
                                               }));
    EXPECT_EQ(draw.cursor_x(), 50);
    EXPECT_EQ(draw.cursor_y(), 50);
}

TEST_F(DrawTest, CircleRadiusRoundsHalvesToEven) {
    draw.draw_circle(20, 20, 2.5f, 1);  // radius 2
    EXPECT_EQ(picture(screen, 17, 17, 7, 7), joined({".......", "..111..", ".1...1.", ".1...1.",
                                                     ".1...1.", "..111..", "......."}));

    Screen a, b;
    // 2.5 going down to 2 could also be truncation; 3.5 going up to 4 rules that out, and together
    // they leave rounding halves to even.
    Draw(a).draw_circle(100, 100, 3.5f, 3);
    Draw(b).draw_circle(100, 100, 4, 3);
    EXPECT_EQ(snapshot(a), snapshot(b));
}

TEST_F(DrawTest, CircleClipsAndRefusesANegativeRadius) {
    // Just the quarter with x and y from 0 on is visible: five pixels, with none reappearing at
    // the opposite edges.
    draw.draw_circle(0, 0, 3, 2);
    EXPECT_EQ(picture(screen, 0, 0, 4, 4), joined({"...2", "...2", "..2.", "22.."}));
    EXPECT_EQ(lit_pixels(screen).size(), 5u);

    const auto before = snapshot(screen);
    // The refusal has to come before the first pixel is drawn, which the comparison with the
    // earlier picture confirms.
    EXPECT_EQ(failure_of([&] { draw.draw_circle(100, 100, -1, 2); }), 5);
    EXPECT_EQ(snapshot(screen), before);
}

// --- Flood fill ----------------------------------------------------------------------------

TEST_F(DrawTest, FloodFillFillsExactlyTheInsideOfADisc) {
    draw.draw_circle(50, 50, 5, 14);
    draw.flood_fill(50, 50, 4, 14);
    EXPECT_EQ(picture(screen, 44, 44, 13, 13), joined({
                                                   ".............",
                                                   "....EEEEE....",
                                                   "...E44444E...",
                                                   "..E4444444E..",
                                                   ".E444444444E.",
                                                   ".E444444444E.",
                                                   ".E444444444E.",
                                                   ".E444444444E.",
                                                   ".E444444444E.",
                                                   "..E4444444E..",
                                                   "...E44444E...",
                                                   "....EEEEE....",
                                                   ".............",
                                               }));
    // Each corner of the square keeps 3 + 2 + 1 = 6 dark pixels, so 97 are lit.
    EXPECT_EQ(lit_pixels(screen).size(), 121u - 4 * 6);  // nothing outside the 11 x 11 square
    EXPECT_EQ(draw.cursor_x(), 50);
    EXPECT_EQ(draw.cursor_y(), 50);
}

TEST(FloodFill, EveryBallOfTheProgramIsFilledCompletely) {
    // The largest radius, 22, reaches from 593 to 637 across and from 433 to 477 down, which is
    // still inside the cleared box.
    for (int r = 5; r <= 22; ++r) {
        auto screen = std::make_unique<Screen>();
        Draw draw(*screen);
        draw.fill_box(591, 431, 639, 479, 0);
        draw.draw_circle(615, 455, static_cast<float>(r), 14);
        // The picture and the region are both taken after the circle and before the fill: the
        // outline has to be in them, the fill colour must not.
        const auto before = snapshot(*screen);
        const auto in = region_of(*screen, 615, 455, 14);
        draw.flood_fill(615, 455, 9, 14);
        int wrong = 0;
        for (int i = 0; i < kScreenPixels; ++i)
            wrong += screen->pixels()[i] != (in[i] ? 9 : before[i]);
        EXPECT_EQ(wrong, 0) << "radius " << r;
    }
}

TEST_F(DrawTest, FloodFillWithColourZeroInABlackDiscChangesNothing) {
    draw.draw_circle(300, 200, 12, 14);
    const auto before = snapshot(screen);
    // The region shows the fill colour from the start, so the call has no pixel to change and must
    // still return.
    draw.flood_fill(300, 200, 0, 14);
    EXPECT_EQ(snapshot(screen), before);
}

TEST_F(DrawTest, FillColourIsNoBorderButAFullRowOfItEndsTheFill) {
    // Row 1 holds fill-coloured pixels that are filled over; row 2 already shows the fill
    // colour everywhere, so the fill does not go on beyond it.
    paint(screen, 10, 10, {"EEEEEEE", "E.4.4.E", "E44444E", "E.....E", "EEEEEEE"});
    // The seed is column 1 of picture row 1. The three dots there become 4, but the row below has
    // nothing left to change, so the dots in row 3 stay although they are connected. region_of
    // would count them in, which is why the expected picture is written out here.
    draw.flood_fill(11, 11, 4, 14);
    EXPECT_EQ(picture(screen, 10, 10, 7, 5),
              joined({"EEEEEEE", "E44444E", "E44444E", "E.....E", "EEEEEEE"}));
}

TEST_F(DrawTest, SeedOnTheBorderOrOffTheScreenDoesNothing) {
    draw.draw_box(10, 10, 20, 20, 14);
    const auto before = snapshot(screen);
    // The first seed lies on the left wall; the other three are each one pixel past an edge of the
    // screen.
    draw.flood_fill(10, 15, 3, 14);
    draw.flood_fill(-1, 15, 3, 14);
    draw.tile_fill(640, 15, "Abc", 14);
    draw.flood_fill(15, 480, 3, 14);
    EXPECT_EQ(snapshot(screen), before);
    EXPECT_EQ(draw.cursor_x(), 15);  // the cursor still moves to the seed
    EXPECT_EQ(draw.cursor_y(), 480);
}

TEST_F(DrawTest, FillTurnsRoundEveryCornerOfABoxWithInnerBoxes) {
    // Walls hanging from the top and standing on the bottom make the region a serpentine, and
    // a hollow box inside keeps its own interior.
    auto build = [](Draw& d) {
        // The three walls leave gaps at y 181 to 199, 101 to 119 and again 181 to 199, so the fill
        // has to go down, up and down again to reach the right-hand end.
        d.draw_box(100, 100, 220, 200, 14);
        d.fill_box(120, 101, 130, 180, 14);
        d.fill_box(150, 120, 160, 199, 14);
        d.fill_box(180, 101, 186, 180, 14);
        d.draw_box(195, 130, 210, 150, 14);
    };
    build(draw);
    const auto before = snapshot(screen);
    // Computed from one seed and used for them all: whatever the starting point, the painted
    // region must be the same.
    const auto in = region_of(screen, 110, 110, 14);
    for (auto [sx, sy] : std::vector<std::pair<int, int>>{
             {110, 110}, {140, 105}, {170, 190}, {219, 199}, {191, 130}, {101, 199}}) {
        // A fresh screen for each seed, since a region already filled would stop the next fill
        // early.
        auto s = std::make_unique<Screen>();
        Draw d(*s);
        build(d);
        d.flood_fill(sx, sy, 3, 14);
        int wrong = 0;
        for (int i = 0; i < kScreenPixels; ++i) wrong += s->pixels()[i] != (in[i] ? 3 : before[i]);
        EXPECT_EQ(wrong, 0) << "flood fill from (" << sx << "," << sy << ")";
    }
    // The same region with a tile, from a seed deep in the last pocket.
    const std::string tile = bytes({0xFF, 0x0F, 0x33, 0x55, 0xFF, 0xF0, 0xCC, 0xAA, 0xFF});
    // The main screen has been built but not filled up to here, so the picture and region taken
    // above still describe it.
    draw.tile_fill(203, 120, tile, 14);
    expect_region_painted(before, in, [&](int x, int y) { return tile_colour(tile, x, y); });
    EXPECT_EQ(screen.pixel(200, 140), 0);  // inside the hollow box
}

// --- Tile fill -----------------------------------------------------------------------------

TEST_F(DrawTest, TileFillTheExampleTiles) {
    draw.fill_box(591, 431, 639, 479, 0);
    draw.draw_circle(615, 455, 22, 14);
    auto before = snapshot(screen);
    auto in = region_of(screen, 615, 455, 14);
    // One row with the second byte full sets bit 1 everywhere, which is plain colour 2.
    draw.tile_fill(615, 455, bytes({0, 255, 0, 0}), 14);
    expect_region_painted(before, in, [](int, int) { return 2; });

    Screen other;
    Draw d(other);
    d.draw_box(100, 100, 120, 115, 14);
    before = snapshot(other);
    in = region_of(other, 110, 107, 14);
    // Bytes 0 and 2 set bits 0 and 2, hence colour 5. The pattern 170 lights even x on even rows
    // and 85 odd x on odd rows, so a pixel is lit where x + y is even.
    d.tile_fill(110, 107, bytes({170, 0, 170, 0, 85, 0, 85, 0}), 14);
    EXPECT_EQ(picture(other, 100, 100, 8, 3), joined({"EEEEEEEE", "E5.5.5.5", "E.5.5.5."}));
    int wrong = 0;
    for (int i = 0; i < kScreenPixels; ++i) {
        const int x = i % kScreenWidth, y = i / kScreenWidth;
        wrong += other.pixels()[i] != (in[i] ? ((x + y) % 2 == 0 ? 5 : 0) : before[i]);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(DrawTest, TileIsAnchoredToTheScreenNotToTheSeed) {
    // Every colour of this tile is odd, so no span is left at 0 and none holds the border.
    const std::string tile = bytes({0xFF, 0x0F, 0x33, 0x55, 0xFF, 0xF0, 0xCC, 0xAA, 0xFF});
    draw.draw_circle(301, 203, 20, 14);
    const auto before = snapshot(screen);
    const auto in = region_of(screen, 301, 203, 14);
    draw.tile_fill(301, 203, tile, 14);
    expect_region_painted(before, in, [&](int x, int y) { return tile_colour(tile, x, y); });

    Screen other;
    Draw d(other);
    d.draw_circle(301, 203, 20, 14);
    // This seed is 14 pixels right and 13 up from the first. A pattern starting at the seed would
    // be shifted by 14 mod 8 = 6 columns and 13 mod 3 = 1 row, and the two screens would differ.
    d.tile_fill(315, 190, tile, 14);
    EXPECT_EQ(snapshot(other), snapshot(screen));
}

TEST_F(DrawTest, TileTextRowIsTheSameInEveryRowOfTheDisc) {
    // "Abc" is one row: 65, 98, 99, 0 gives the colours 0 7 6 0 0 0 6 5 by x mod 8.
    draw.draw_circle(300, 200, 15, 14);
    draw.tile_fill(300, 200, "Abc", 14);
    // The rectangle lies wholly inside the disc: its corners are 10 across and 8 down from the
    // centre, about 12.8 away with a radius of 15.
    for (int y = 192; y <= 208; ++y)
        for (int x = 290; x <= 310; ++x)
            ASSERT_EQ(screen.pixel(x, y), "07600065"[x % 8] - '0') << x << "," << y;
}

TEST_F(DrawTest, TileSpanLeftAtZeroEndsTheFillInThatDirection) {
    // The neck of three pixels lies at x mod 8 = 3..5, where "Abc" paints 0: it shows no change,
    // so the fill stops there and the chamber beyond stays 0, from either side.
    const std::vector<std::string> region = {
        "EEEEEEEEEE", "E........E", "E........E", "EEEE...EEE",
        "E........E", "E........E", "EEEEEEEEEE",
    };
    paint(screen, 7, 20, region);
    // The picture starts at x = 7, so its columns 4 to 6 are x = 11 to 13. The seed is in the
    // upper chamber.
    draw.tile_fill(9, 21, "Abc", 14);
    EXPECT_EQ(picture(screen, 7, 20, 10, 7), joined({
                                                 "EEEEEEEEEE",
                                                 "E.76...65E",
                                                 "E.76...65E",
                                                 "EEEE...EEE",
                                                 "E........E",
                                                 "E........E",
                                                 "EEEEEEEEEE",
                                             }));

    Screen other;
    paint(other, 7, 20, region);
    // The seed is now in the lower chamber, so the fill meets the neck going upwards and must stop
    // there as well.
    Draw(other).tile_fill(14, 25, "Abc", 14);
    EXPECT_EQ(picture(other, 7, 20, 10, 7), joined({
                                                "EEEEEEEEEE",
                                                "E........E",
                                                "E........E",
                                                "EEEE...EEE",
                                                "E.76...65E",
                                                "E.76...65E",
                                                "EEEEEEEEEE",
                                            }));
}

TEST_F(DrawTest, ZeroTileRowsAlwaysGoOnAndTheFillStillEnds) {
    // A ring: the fill can run round the inner box both ways.
    auto ring = [](Draw& d) {
        d.draw_box(300, 300, 360, 340, 14);
        d.draw_box(320, 315, 340, 325, 14);
        d.draw_circle(100, 100, 22, 14);
        d.draw_circle(100, 100, 8, 14);
    };
    ring(draw);
    const auto before = snapshot(screen);
    // A tile row of zero bytes changes no pixel either, but unlike the zero stretch of "Abc" it
    // does not stop the fill. In a ring that leaves no changed pixels to show where the fill has
    // been, so the test is also that these calls return.
    draw.tile_fill(305, 305, bytes({0, 0, 0, 0}), 14);
    // Seven bytes make two rows, the second filled up with a zero byte.
    draw.tile_fill(100, 85, bytes({0, 0, 0, 0, 0, 0, 0}), 14);
    EXPECT_EQ(snapshot(screen), before);

    // Every other row is a zero row; the fill passes through those rows and paints the rest.
    const std::string striped = bytes({0, 255, 0, 0, 0, 0, 0, 0});
    const auto in_box = region_of(screen, 305, 305, 14);
    draw.tile_fill(305, 305, striped, 14);
    expect_region_painted(before, in_box, [](int, int y) { return y % 2 == 0 ? 2 : 0; });

    // Taken again because the box is painted by now, and its pixels count as unchanged
    // surroundings for the disc.
    const auto before_disc = snapshot(screen);
    const auto in_disc = region_of(screen, 100, 85, 14);
    draw.tile_fill(100, 85, striped, 14);
    expect_region_painted(before_disc, in_disc, [](int, int y) { return y % 2 == 0 ? 2 : 0; });
}

TEST_F(DrawTest, TileLengthMustBeOneTo255Bytes) {
    draw.draw_box(10, 10, 30, 30, 14);
    const auto before = snapshot(screen);
    EXPECT_EQ(failure_of([&] { draw.tile_fill(20, 20, "", 14); }), 5);
    EXPECT_EQ(failure_of([&] { draw.tile_fill(20, 20, std::string(256, 'x'), 14); }), 5);
    EXPECT_EQ(snapshot(screen), before);
    // The longest tile allowed has 64 rows, the last with three bytes. The letter x is 0x78, whose
    // bit 3 is set, so all four bytes of row 20 light x = 20 and the pixel is 15.
    EXPECT_EQ(failure_of([&] { draw.tile_fill(20, 20, std::string(255, 'x'), 14); }), 0);
    EXPECT_EQ(screen.pixel(20, 20), tile_colour(std::string(255, 'x'), 20, 20));
}

// --- Points --------------------------------------------------------------------------------

TEST_F(DrawTest, SetPointClipsAndMovesTheCursor) {
    draw.set_point(639, 479, 12);
    EXPECT_EQ(screen.pixel(639, 479), 12);
    // Row arithmetic would put this pixel at (0, 1). The cursor is not clipped along with the
    // points: after the next call it holds -1.
    draw.set_point(640, 0, 12);
    draw.set_point(-1, 5, 12);
    EXPECT_EQ(lit_pixels(screen), (Pixels{{639, 479}}));
    EXPECT_EQ(draw.cursor_x(), -1);
    EXPECT_EQ(draw.cursor_y(), 5);
}

// --- Saved rectangles ----------------------------------------------------------------------

void fill_pattern(Screen& s) {
    // One step right adds 7 and one step down adds 3, modulo 16. As 7 is odd, 16 neighbours in a
    // row have 16 different colours, so a copy that is off by a few pixels does not match.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) s.set_pixel(x, y, (x * 7 + y * 3) % 16);
}

TEST_F(DrawTest, SaveRectTakesTheMinCornerAsTopLeft) {
    fill_pattern(screen);
    ImageStore store(64);
    // The corners are given lower right first and both belong to the image, which makes it 3 x 3.
    draw.save_rect(12, 7, 10, 5, store);
    const RectImage& img = store.image();
    ASSERT_EQ(img.w, 3);
    ASSERT_EQ(img.h, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(img.pixels[j * 3 + i], screen.pixel(10 + i, 5 + j));
    EXPECT_EQ(draw.cursor_x(), 10);
    EXPECT_EQ(draw.cursor_y(), 5);
}

TEST_F(DrawTest, SaveRectRefusesAnImageLargerThanItsStore) {
    // The size matches 4 bytes plus, for each row, four times the width in whole bytes: 4 + 45 * 4
    // * 6 = 1084. Widths 41 to 48 all need 6 bytes, so 48 still fits, while 49 needs 1264 bytes
    // and a height of 46 needs 1108.
    ImageStore store(rect_image_bytes(45, 45));  // 1,084 bytes
    ASSERT_EQ(store.capacity_bytes(), 1084u);
    EXPECT_EQ(failure_of([&] { draw.save_rect(0, 0, 44, 44, store); }), 0);
    EXPECT_EQ(failure_of([&] { draw.save_rect(0, 0, 47, 44, store); }), 0);  // same byte rows
    EXPECT_EQ(store.image().w, 48);
    EXPECT_EQ(failure_of([&] { draw.save_rect(0, 0, 48, 44, store); }), 5);  // 49 wide
    EXPECT_EQ(failure_of([&] { draw.save_rect(0, 0, 44, 45, store); }), 5);  // 46 high
    EXPECT_EQ(store.image().w, 48);                                          // left as it was

    ImageStore sprite(351 * 4);
    EXPECT_EQ(failure_of([&] { draw.save_rect(593, 433, 637, 477, sprite); }), 0);
    // Here the size is no obstacle, 11 x 11 being far below 1404 bytes; the refusal is due to the
    // column that lies off the screen.
    EXPECT_EQ(failure_of([&] { draw.save_rect(-1, 0, 10, 10, sprite); }), 5);
    EXPECT_EQ(failure_of([&] { draw.save_rect(630, 470, 640, 479, sprite); }), 5);
}

TEST_F(DrawTest, SaveRectNeverReallocatesItsStore) {
    ImageStore store(351 * 4);
    draw.save_rect(0, 0, 44, 44, store);
    // The address is taken after the largest image of the test. The later ones grow from 1 to 45
    // pixels square and have to reuse the same memory.
    const std::uint8_t* data = store.image().pixels.data();
    for (int s = 1; s <= 45; s += 4) {
        draw.save_rect(100, 100, 100 + s - 1, 100 + s - 1, store);
        EXPECT_EQ(store.image().pixels.data(), data);
    }
}

TEST_F(DrawTest, PutRectXorTwiceRestoresAndPsetOverwrites) {
    fill_pattern(screen);
    ImageStore store(2000);
    draw.save_rect(200, 100, 244, 144, store);
    const auto before = snapshot(screen);

    // The target, x 13 to 57 and y 29 to 73, does not touch the rectangle the image came from, so
    // the source is still intact for the comparison after Pset below.
    draw.put_rect(13, 29, store.image(), PutMode::Xor);
    for (int j = 0; j < 45; ++j)
        for (int i = 0; i < 45; ++i)
            ASSERT_EQ(screen.pixel(13 + i, 29 + j),
                      before[(29 + j) * kScreenWidth + 13 + i] ^ store.image().pixels[j * 45 + i]);
    EXPECT_EQ(draw.cursor_x(), 13);
    EXPECT_EQ(draw.cursor_y(), 29);
    draw.put_rect(13, 29, store.image(), PutMode::Xor);
    EXPECT_EQ(snapshot(screen), before);

    draw.put_rect(0, 0, store.image(), PutMode::Pset);
    EXPECT_EQ(picture(screen, 0, 0, 45, 45), picture(screen, 200, 100, 45, 45));
    // The nearest pixels to the right of the image and below it must keep their old colours.
    EXPECT_EQ(screen.pixel(45, 0), before[45]);
    EXPECT_EQ(screen.pixel(0, 45), before[45 * kScreenWidth]);
}

TEST_F(DrawTest, PutRectCombinesEveryPixelOfAnyWidth) {
    // Rows are combined in pieces of several bytes; every width must still touch each pixel of
    // the rectangle exactly once and nothing beside it.
    fill_pattern(screen);
    ImageStore store(rect_image_bytes(100, 3));
    // The widths sit on and beside multiples of 8, 16 and 32, where a row splits into whole pieces
    // with or without a rest.
    for (int w : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 45, 47, 48, 64, 100}) {
        draw.save_rect(300, 200, 300 + w - 1, 202, store);
        for (PutMode mode : {PutMode::Xor, PutMode::Pset}) {
            // Taken anew for each mode, because the previous put has changed the target. The
            // source rows 200 to 202 are not drawn on, so the expected image can be read from the
            // same snapshot.
            const auto before = snapshot(screen);
            draw.put_rect(21, 50, store.image(), mode);
            int wrong = 0;
            for (int y = 49; y <= 53; ++y)
                for (int x = 19; x <= 21 + w + 1; ++x) {
                    // The window reaches one row above and below the image and two columns to
                    // either side, so writing past an edge is noticed.
                    const int i = y * kScreenWidth + x;
                    int want = before[i];
                    if (y >= 50 && y <= 52 && x >= 21 && x < 21 + w) {
                        const int img = before[(200 + y - 50) * kScreenWidth + 300 + x - 21];
                        want = mode == PutMode::Xor ? want ^ img : img;
                    }
                    wrong += screen.pixel(x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << "width " << w << (mode == PutMode::Xor ? " Xor" : " Pset");
        }
    }
}

TEST_F(DrawTest, PutRectMustLieWhollyOnTheScreen) {
    fill_pattern(screen);
    ImageStore sprite(351 * 4);
    draw.save_rect(0, 0, 44, 44, sprite);
    const auto before = snapshot(screen);
    // A sprite of 45 x 45 fits up to x = 640 - 45 = 595 and y = 480 - 45 = 435. The first four
    // positions are one pixel too far, each on a different side.
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{596, 435}, {595, 436}, {-1, 0}, {0, -1}, {5000, 0}}) {
        EXPECT_EQ(failure_of([&] { draw.put_rect(x, y, sprite.image(), PutMode::Xor); }), 5)
            << x << "," << y;
    }
    EXPECT_EQ(snapshot(screen), before);
    EXPECT_EQ(failure_of([&] { draw.put_rect(595, 435, sprite.image(), PutMode::Xor); }), 0);
    EXPECT_NE(snapshot(screen), before);
    // An image in which nothing has been saved is refused even at a valid position.
    EXPECT_EQ(failure_of([&] { draw.put_rect(0, 0, RectImage{}, PutMode::Pset); }), 5);
}

// --- Turtle --------------------------------------------------------------------------------

Pixels line_pixels(int x1, int y1, int x2, int y2) {
    // The reference for the turtle is draw_line itself on a blank screen, so these tests build on
    // the line tests above.
    auto s = std::make_unique<Screen>();
    Draw(*s).draw_line(x1, y1, x2, y2, 1);
    return lit_pixels(*s);
}

Pixels with_colour(const Screen& s, int colour) {
    Pixels out;
    for (auto p : lit_pixels(s))
        if (s.pixel(p.first, p.second) == colour) out.insert(p);
    return out;
}

TEST_F(DrawTest, TurtleDrawsInTheDirectionOfThePreviousTa) {
    // Colour 0 on a black screen moves the cursor without leaving a mark.
    draw.set_point(400, 400, 0);
    // Commands may follow one another without a blank. The angle comes last, so it does not affect
    // the 27 pixels before it, which go to the right, the direction at the start.
    draw.turtle_draw("C 9R 27ta 120");
    EXPECT_EQ(with_colour(screen, 9), line_pixels(400, 400, 427, 400));
    EXPECT_EQ(draw.cursor_x(), 427);
    EXPECT_EQ(draw.cursor_y(), 400);

    // 120 degrees: (-5, -8.66) from 427.5, 400.5 ends at 422.5, 391.84.
    draw.turtle_draw("R 10");
    EXPECT_EQ(draw.cursor_x(), 422);
    EXPECT_EQ(draw.cursor_y(), 391);
    Pixels want = line_pixels(400, 400, 427, 400);
    want.merge(line_pixels(427, 400, 422, 391));
    EXPECT_EQ(with_colour(screen, 9), want);
}

TEST_F(DrawTest, TurtleKeepsDirectionAndColourAcrossCalls) {
    draw.set_point(100, 100, 0);
    draw.turtle_draw("C 1R 10ta 90");
    // R comes before ta in this text, so the line still goes up at the 90 degrees left by the
    // first call; the 0 counts from the next line on.
    draw.turtle_draw("C 1R 10ta 0");
    Pixels want = line_pixels(100, 100, 110, 100);
    want.merge(line_pixels(110, 100, 110, 90));
    EXPECT_EQ(lit_pixels(screen), want);
    EXPECT_EQ(draw.cursor_x(), 110);
    EXPECT_EQ(draw.cursor_y(), 90);

    draw.turtle_draw("TA 180");
    draw.turtle_draw("R 5");  // colour 1 still, to the left
    EXPECT_EQ(screen.pixel(105, 90), 1);
    EXPECT_EQ(draw.cursor_x(), 105);
    draw.turtle_draw("TA -90R 5");  // downwards
    EXPECT_EQ(screen.pixel(105, 95), 1);
    EXPECT_EQ(draw.cursor_x(), 105);
    EXPECT_EQ(draw.cursor_y(), 95);
}

TEST_F(DrawTest, TurtleCarriesAFractionOfA256thPixel) {
    struct Case {
        const char* commands;
        int x, y;
    };
    // From (100.5, 100.5): at 60 degrees one pixel is (+0.5, -0.866), at 240 (-0.5, +0.866).
    const Case cases[] = {
        {"TA 60 R 1", 101, 99},              // a half pixel ends up on the next one
        {"TA 240 R 1", 100, 101},            // and a half back stays on this one
        {"TA 60 R 1 R 1 R 1 R 1", 102, 97},  // 102.5, 97.03: the halves add up
        {"TA 60 R 4", 102, 97},
        {"TA 45 R 100", 171, 29},  // 70.71 each way
    };
    for (const auto& c : cases) {
        // Besides setting the start, this puts the fraction back at one half, so that no case
        // inherits a remainder from the one before.
        draw.set_point(100, 100, 0);
        draw.turtle_draw(c.commands);
        EXPECT_EQ(draw.cursor_x(), c.x) << c.commands;
        EXPECT_EQ(draw.cursor_y(), c.y) << c.commands;
    }
    // Any other operation puts the fraction back at one half.
    draw.set_point(100, 100, 0);
    draw.turtle_draw("TA 60 R 1");  // 101.0, 99.63
    draw.set_point(draw.cursor_x(), draw.cursor_y(), 0);
    // At 60 degrees this ends at 102.0, 98.63. Had the fraction been carried on from 101.0, it
    // would end at 101.5 and the cursor at x = 101, so the value of x tells the two apart.
    draw.turtle_draw("R 1");  // from 101.5, 99.5
    EXPECT_EQ(draw.cursor_x(), 102);
    EXPECT_EQ(draw.cursor_y(), 98);
}

TEST_F(DrawTest, TurtleReadsEitherCaseAndSkipsBlanks) {
    draw.set_point(50, 50, 0);
    draw.turtle_draw("c2r3");
    // From (53, 50) this goes 4 right to 57, 2 down to row 52 and, with the negative length at
    // angle 0, 1 back to 56. The pixel at (53, 50), drawn in 2 before, is the start of the new
    // line and turns to 3.
    draw.turtle_draw("  C  3  R 4  Ta -90  r  2 tA+0 R-1 ");
    EXPECT_EQ(screen.pixel(53, 50), 3);
    EXPECT_EQ(screen.pixel(57, 52), 3);
    EXPECT_EQ(draw.cursor_x(), 56);
    EXPECT_EQ(draw.cursor_y(), 52);
    // A text without commands is no failure and leaves the cursor alone.
    draw.turtle_draw("");
    EXPECT_EQ(draw.cursor_x(), 56);
}

TEST_F(DrawTest, BadTurtleCommandsFailWithFive) {
    // Covered are unknown letters, missing or malformed numbers, values out of range, a number too
    // large for 32 bits, and texts such as "C 1 X" where a valid command comes before the bad
    // part.
    for (const char* bad : {"X 5", "C", "C 16", "C -1", "TA 361", "ta -361", "R", "R x", "C 1.5",
                            "T 5", "R --3", "C 1 X", "C 3;", "R 5,", "ta", "R 99999999999"}) {
        EXPECT_EQ(failure_of([&] { draw.turtle_draw(bad); }), 5) << '"' << bad << '"';
    }
    // The limits themselves are accepted: 360 degrees either way and colours 0 and 15.
    EXPECT_EQ(failure_of([&] { draw.turtle_draw("ta 360 TA -360 C 15 C 0"); }), 0);
}

}  // namespace
}  // namespace mustrina
