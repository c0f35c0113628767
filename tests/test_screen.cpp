// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/failure.h"
#include "platform/font.h"
#include "platform/screen.h"
#include "support/screen_views.h"

namespace mustrina {
namespace {

using test_support::snapshot;

// Rows and columns of text count from 1, so row r starts at pixel row (r - 1) * kCellH. Row 30,
// the last, covers pixel rows 464 to 479, which is where the bounds 464 and 480 in the tests come
// from.
constexpr int kCellH = 16;

// A screen that is never all zero: every pixel a colour derived from its position, so that a
// pixel which an operation should not touch keeps a recognisable value.
void fill_pattern(Screen& s) {
    // The remainder plus 1 stays within 1..15, so no pixel has colour 0 and a cleared one stands
    // out. Moving down 16 rows adds 48, which is 3 modulo 15, so a scrolled pixel row always
    // differs from the one it replaces. Rows five apart are identical, however, so a shift by a
    // multiple of five would go unnoticed.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) s.set_pixel(x, y, (x * 7 + y * 3) % 15 + 1);
}

// The cell as a picture: "." for colour 0, a hex digit for any other colour.
std::string cell_picture(const Screen& s, int row, int col) {
    std::string out;
    for (int y = 0; y < kCellH; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The subtractions turn the 1-based cell into pixels: row 3, column 10 starts at x 72,
            // y 32.
            const int c = s.pixel((col - 1) * 8 + x, (row - 1) * kCellH + y);
            out += c == 0 ? '.' : "0123456789ABCDEF"[c];
        }
        out += '\n';
    }
    return out;
}

// What the cell must show for a byte in a colour, straight from the font table.
std::string glyph_picture(unsigned char byte, int colour) {
    std::string out;
    for (int y = 0; y < kCellH; ++y) {
        // The highest bit of a font byte is the leftmost pixel. A set bit in colour 0 would give
        // '0' here but '.' in cell_picture, so the two agree only for colours 1 to 15 or for a
        // glyph without set bits.
        for (int x = 0; x < 8; ++x)
            out += (kFont8x16[byte][y] & (0x80 >> x)) ? "0123456789ABCDEF"[colour] : '.';
        out += '\n';
    }
    return out;
}

// Compares the whole cell, background included: a pixel left over from fill_pattern where the
// glyph has none makes this false.
bool cell_shows(const Screen& s, int row, int col, unsigned char byte, int colour) {
    return cell_picture(s, row, col) == glyph_picture(byte, colour);
}

// Reads printable ASCII back from the screen by matching glyphs (blank cells read as ' ').
std::string text_at(const Screen& s, int row, int col, int len) {
    std::string out;
    for (int k = col; k < col + len; ++k) {
        // The '?' stays when none of the bytes 32 to 126 matches. Only lit against unlit counts
        // here, not the colour. A cell still filled by fill_pattern is lit throughout, so it
        // cannot read as a blank.
        char found = '?';
        for (int b = 32; b < 127; ++b) {
            bool match = true;
            for (int y = 0; y < kCellH && match; ++y)
                for (int x = 0; x < 8 && match; ++x) {
                    const bool on = s.pixel((k - 1) * 8 + x, (row - 1) * kCellH + y) != 0;
                    match = on == ((kFont8x16[b][y] & (0x80 >> x)) != 0);
                }
            if (match) {
                found = static_cast<char>(b);
                break;
            }
        }
        out += found;
    }
    return out;
}

// Compares a pixel row of the screen with one of an earlier snapshot, stored row after row. Two
// different rows express a scroll: (0, 16) asks whether the top pixel row now holds what stood one
// text row lower.
bool pixel_rows_equal(const Screen& s, const std::vector<std::uint8_t>& before, int y_now,
                      int y_before) {
    for (int x = 0; x < kScreenWidth; ++x)
        if (s.pixel(x, y_now) != before[y_before * kScreenWidth + x]) return false;
    return true;
}

bool pixel_row_is(const Screen& s, int y, int colour) {
    for (int x = 0; x < kScreenWidth; ++x)
        if (s.pixel(x, y) != colour) return false;
    return true;
}

// A column of 81 means that the row is full and the line break is still pending. The defaulted
// comparison lets EXPECT_EQ check both parts at once.
struct Cursor {
    int row;
    int col;
    bool operator==(const Cursor&) const = default;
};

// The stored position, with column 81 kept as it is. cursor_row() and cursor_col() instead report
// where the next glyph would land, so a raw (4,81) reads as (5,1) through them.
Cursor raw(const Screen& s) { return {s.raw_cursor_row(), s.raw_cursor_col()}; }

// Puts the cursor anywhere, including the full-row column 81, without drawing outside the cell.
void place(Screen& s, int row, int col) {
    if (col <= kTextCols) {
        s.set_cursor(row, col);
    } else {
        // set_cursor rejects column 81, so that position is reached by printing one glyph in
        // column 80. The one-byte item fits there even on row 30 and scrolls nothing, but it does
        // overwrite that cell with '#'.
        s.set_cursor(row, kTextCols);
        s.print_text("#");
    }
}

// GoogleTest builds a new fixture for each test, so each one starts with its own blank screen, the
// cursor at (1,1) and colour 15. Tests that print without setting a colour rely on that 15.
class ScreenTest : public testing::Test {
protected:
    void SetUp() override { s.open_graphics_screen(); }
    Screen s;
};

// ---------------------------------------------------------------- screen state

TEST_F(ScreenTest, OpeningResetsPixelsCursorAndColourClearingKeepsTheColour) {
    // Pixels, cursor and colour all get values other than the opening ones first; otherwise a
    // reset that did nothing would pass.
    fill_pattern(s);
    s.set_cursor(12, 40);
    s.set_text_colour(3);
    s.open_graphics_screen();
    EXPECT_EQ(raw(s), (Cursor{1, 1}));
    EXPECT_EQ(s.text_colour(), 15);
    EXPECT_EQ(snapshot(s), std::vector<std::uint8_t>(kScreenPixels, 0));

    // The same starting disorder for clear_screen, which blanks all 30 rows, unlike byte 12 in a
    // text, which leaves row 30 alone.
    fill_pattern(s);
    s.set_cursor(30, 80);
    s.set_text_colour(3);
    s.clear_screen();
    EXPECT_EQ(raw(s), (Cursor{1, 1}));
    EXPECT_EQ(s.text_colour(), 3);
    EXPECT_EQ(snapshot(s), std::vector<std::uint8_t>(kScreenPixels, 0));
}

TEST_F(ScreenTest, SetCursorKeepsTheOmittedPartAndRejectsOutOfRange) {
    s.set_cursor(7, 33);
    s.set_cursor(std::nullopt, 5);
    EXPECT_EQ(raw(s), (Cursor{7, 5}));
    s.set_cursor(30, std::nullopt);
    EXPECT_EQ(raw(s), (Cursor{30, 5}));
    s.set_cursor(std::nullopt, std::nullopt);
    EXPECT_EQ(raw(s), (Cursor{30, 5}));

    struct Bad {
        std::optional<int> row, col;
    };
    const Bad bad[] = {{0, 1},
                       {31, 1},
                       {1, 0},
                       {1, 81},
                       {-1, std::nullopt},
                       {std::nullopt, 0},
                       {std::nullopt, 81},
                       {31, 81},
                       {5, 200}};
    for (const auto& b : bad) {
        // Starting again from (10,10) makes a half-done move visible: for {1, 81} the row is valid
        // and the column is not, so storing the row before checking the column would leave row 1
        // behind.
        s.set_cursor(10, 10);
        try {
            s.set_cursor(b.row, b.col);
            ADD_FAILURE() << "no failure for " << b.row.value_or(-99) << "," << b.col.value_or(-99);
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind, 5);
        }
        EXPECT_EQ(raw(s), (Cursor{10, 10})) << "a failed call must not move half the cursor";
    }
}

TEST_F(ScreenTest, SetTextColourRejectsOutOfRange) {
    // The order matters: 9 comes last, so it is the colour that must survive the rejected calls
    // below.
    for (int c : {0, 15, 9}) {
        s.set_text_colour(c);
        EXPECT_EQ(s.text_colour(), c);
    }
    for (int c : {-1, 16, 255}) {
        try {
            s.set_text_colour(c);
            ADD_FAILURE() << "no failure for colour " << c;
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind, 5);
        }
        EXPECT_EQ(s.text_colour(), 9);
    }
}

// ---------------------------------------------------------------- glyphs

TEST_F(ScreenTest, AGlyphReplacesAll128PixelsOfItsCellAndNothingElse) {
    fill_pattern(s);
    const auto before = snapshot(s);
    s.set_cursor(3, 10);
    s.set_text_colour(14);
    // The leading blank shows that a glyph's unlit pixels are written as colour 0 too, not left
    // transparent over the pattern.
    s.print_text(" X");

    std::string empty_cell;
    for (int y = 0; y < 16; ++y) empty_cell += "........\n";
    EXPECT_EQ(cell_picture(s, 3, 10), empty_cell);
    EXPECT_EQ(cell_picture(s, 3, 11), glyph_picture('X', 14));
    EXPECT_EQ(raw(s), (Cursor{3, 12}));
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            // The two cells of row 3, columns 10 and 11: pixel rows 32 to 47 and pixel columns 72
            // to 87.
            const bool inside = y >= 32 && y < 48 && x >= 72 && x < 88;
            if (!inside) {
                ASSERT_EQ(s.pixel(x, y), before[y * kScreenWidth + x]) << x << "," << y;
            }
        }
}

// The picture is written out by hand instead of taken from glyph_picture, which reads the font
// table itself and would follow a wrong entry there.
TEST_F(ScreenTest, FaceInLightBlue) {
    fill_pattern(s);
    s.set_text_colour(9);
    s.print_text("\x01");
    EXPECT_EQ(cell_picture(s, 1, 1),
              "........\n"
              "........\n"
              "........\n"
              "........\n"
              "..9999..\n"
              ".9....9.\n"
              "9......9\n"
              "9.9..9.9\n"
              "9......9\n"
              "9.9..9.9\n"
              "9..99..9\n"
              ".9....9.\n"
              "..9999..\n"
              "........\n"
              "........\n"
              "........\n");
}

TEST_F(ScreenTest, BytesOutsideTheTenAreDrawnAsGlyphsAndAdvance) {
    for (int b = 0; b < 256; ++b) {
        // The ten bytes that print_text obeys instead of drawing: 7, 9 to 13 and 28 to 31. Their
        // effects are checked in the control byte tests.
        if (b == 7 || b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || (b >= 28 && b <= 31))
            continue;
        s.set_cursor(5, 40);
        fill_pattern(s);
        // Keeps the colour within 1..15, as glyph_picture needs: byte 14 gives 15 and byte 15
        // starts again at 1.
        const auto colour = b % 15 + 1;
        s.set_text_colour(colour);
        // The string is built with an explicit length because byte 0 would end a C string and
        // leave an empty item.
        s.print_text(std::string(1, static_cast<char>(b)));
        EXPECT_TRUE(cell_shows(s, 5, 40, static_cast<unsigned char>(b), colour)) << "byte " << b;
        EXPECT_EQ(raw(s), (Cursor{5, 41})) << "byte " << b;
    }
}

TEST_F(ScreenTest, DrawingOnAFullRowFirstEndsTheLine) {
    place(s, 4, 81);
    // Filling column 80 does not break the line yet. The raw cursor waits at 81, and the break
    // comes with the next item that draws something.
    EXPECT_EQ(raw(s), (Cursor{4, 81}));
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_col(), 1);
    s.print_text("A");
    EXPECT_TRUE(cell_shows(s, 5, 1, 'A', 15));
    EXPECT_EQ(raw(s), (Cursor{5, 2}));
}

TEST_F(ScreenTest, CursorQueriesReportTheNextGlyphPosition) {
    struct Case {
        int row, col;
        int want_row, want_col;
    };
    // From rows 29 and 30 the next line is row 29 again, because a line end there scrolls the
    // window instead of moving down. The queries just foretell this position.
    const Case cases[] = {
        {1, 1, 1, 1},    {12, 80, 12, 80}, {1, 81, 2, 1},    {28, 81, 29, 1},
        {29, 81, 29, 1}, {30, 81, 29, 1},  {30, 40, 30, 40},
    };
    for (const auto& c : cases) {
        place(s, c.row, c.col);
        EXPECT_EQ(s.cursor_row(), c.want_row) << c.row << "," << c.col;
        EXPECT_EQ(s.cursor_col(), c.want_col) << c.row << "," << c.col;
    }
}

// ---------------------------------------------------------------- the item rule and scrolling

TEST_F(ScreenTest, ItemThatDoesNotFitOnRow30ScrollsTheWindowAndLandsOnRow29) {
    fill_pattern(s);
    const auto before = snapshot(s);
    // From column 72 nine columns are left for ten glyphs, so the item moves as a whole instead of
    // being split.
    s.set_cursor(30, 72);
    s.print_text("ABCDEFGHIJ");

    for (int y = 0; y < 432; ++y)
        ASSERT_TRUE(pixel_rows_equal(s, before, y, y + 16)) << "pixel row " << y;
    // Old row 29 must end up in row 28, and this checks the last pixel row of that move: 463 goes
    // to 447.
    EXPECT_TRUE(pixel_rows_equal(s, before, 447, 463));
    EXPECT_EQ(text_at(s, 29, 1, 12), "ABCDEFGHIJ  ");
    for (int y = 448; y < 464; ++y) {
        // Ten glyphs of 8 pixels take x 0 to 79; the rest of the freshly scrolled-in row must be
        // colour 0.
        for (int x = 80; x < kScreenWidth; ++x) ASSERT_EQ(s.pixel(x, y), 0) << x << "," << y;
    }
    // Row 30 lies outside the scrolling window, so its pixels stay where they were even though the
    // item began there.
    for (int y = 464; y < 480; ++y)
        ASSERT_TRUE(pixel_rows_equal(s, before, y, y)) << "row 30 moved";
    EXPECT_EQ(raw(s), (Cursor{29, 11}));
}

TEST_F(ScreenTest, ItemThatJustFitsFillsTheRowWithoutScrolling) {
    fill_pattern(s);
    const auto before = snapshot(s);
    // Columns 71 to 80 are exactly ten. The row ends up full with the break pending at column 81,
    // so nothing scrolls until something more is printed.
    s.set_cursor(30, 71);
    s.print_text("ABCDEFGHIJ");
    EXPECT_EQ(text_at(s, 30, 71, 10), "ABCDEFGHIJ");
    for (int y = 0; y < 464; ++y)
        ASSERT_TRUE(pixel_rows_equal(s, before, y, y)) << "pixel row " << y;
    EXPECT_EQ(raw(s), (Cursor{30, 81}));
    EXPECT_EQ(s.cursor_row(), 29);
    EXPECT_EQ(s.cursor_col(), 1);

    // The next item, even one byte, starts a new line: here that scrolls.
    s.print_text("Z");
    EXPECT_TRUE(pixel_rows_equal(s, before, 0, 16));
    EXPECT_EQ(text_at(s, 29, 1, 1), "Z");
    EXPECT_EQ(text_at(s, 30, 71, 10), "ABCDEFGHIJ");
    EXPECT_EQ(raw(s), (Cursor{29, 2}));
}

TEST_F(ScreenTest, ItemRuleDecidesByTheColumnsLeft) {
    struct Case {
        int row, col, len;
        Cursor first;  // where the first glyph lands
        Cursor after;
    };
    // An item longer than the columns left goes to a new row first, and what exceeds 80 then
    // wraps. From (5,2) with 85 glyphs, 79 columns are left, so row 6 takes 80 and row 7 takes 5,
    // ending at column 6. From column 1 no move comes first, since the row is already fresh.
    const Case cases[] = {
        {5, 75, 6, {5, 75}, {5, 81}},  // exactly fits
        {5, 75, 7, {6, 1}, {6, 8}},    // one too long: whole item to the next row
        {5, 1, 80, {5, 1}, {5, 81}},   // a full row from column 1
        {5, 1, 85, {5, 1}, {6, 6}},    // longer than a row: continued glyph by glyph
        {5, 2, 85, {6, 1}, {7, 6}},    // ... but first moved to a fresh row
        {5, 81, 1, {6, 1}, {6, 2}},    // a full row has no columns left
        {28, 70, 20, {29, 1}, {29, 21}},
    };
    for (const auto& c : cases) {
        s.clear_screen();
        place(s, c.row, c.col);
        s.print_text(std::string(c.len, 'W'));
        EXPECT_EQ(raw(s), c.after) << c.row << "," << c.col << " len " << c.len;
        EXPECT_EQ(text_at(s, c.first.row, c.first.col, 1), "W")
            << c.row << "," << c.col << " len " << c.len;
        // An item that stayed on its row must start at the old cursor. One that moved starts at
        // column 1, where there is no cell to its left.
        if (c.first.col > 1) {
            EXPECT_EQ(text_at(s, c.first.row, c.first.col - 1, 1), " ") << "glyph before the item";
        }
    }
}

TEST_F(ScreenTest, EmptyItemDoesNothing) {
    fill_pattern(s);
    const auto before = snapshot(s);
    place(s, 30, 81);
    s.print_text("");
    EXPECT_EQ(raw(s), (Cursor{30, 81}));
    s.set_cursor(12, 79);
    s.print_text("");
    EXPECT_EQ(raw(s), (Cursor{12, 79}));
    auto now = snapshot(s);
    // Row 30 is left out of the comparison because place() drew its '#' there after the snapshot.
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + 464 * kScreenWidth, before.begin()));
}

TEST_F(ScreenTest, PrintLineEndsTheLineAndScrollsOnlyFromRows29And30) {
    s.set_cursor(28, 5);
    s.print_line("AB");
    EXPECT_EQ(raw(s), (Cursor{29, 1}));
    EXPECT_EQ(text_at(s, 28, 5, 2), "AB");
    // Row 29 is the last of the window: "CD" is drawn there first, then the line end scrolls it up
    // to row 28 together with "AB", and the cursor stays on row 29.
    s.print_line("CD");
    EXPECT_EQ(raw(s), (Cursor{29, 1}));
    EXPECT_EQ(text_at(s, 27, 5, 2), "AB");
    EXPECT_EQ(text_at(s, 28, 1, 2), "CD");
    EXPECT_EQ(text_at(s, 29, 1, 2), "  ");
    s.set_cursor(30, 1);
    // "EF" stays on row 30, but its line end still scrolls rows 1 to 29, so "AB" goes from row 27
    // to 26.
    s.print_line("EF");
    EXPECT_EQ(raw(s), (Cursor{29, 1}));
    EXPECT_EQ(text_at(s, 26, 5, 2), "AB");
    EXPECT_EQ(text_at(s, 30, 1, 2), "EF");
    s.set_cursor(10, 80);
    s.print_line("G");
    EXPECT_EQ(raw(s), (Cursor{11, 1})) << "a full row followed by a line end moves one row only";
}

// ---------------------------------------------------------------- control bytes

TEST_F(ScreenTest, ControlBytesMoveTheCursor) {
    struct Case {
        const char* bytes;
        Cursor from;
        Cursor to;
    };
    // Tab stops are columns 1, 9, 17 up to 73, and beyond 73 a tab fills the row to 81. So two
    // tabs from column 70 go to 73 and then 81. From a full row a tab breaks the line first,
    // because it draws blanks. Some literals are split since a hex escape takes all hex digits
    // that follow: "\x1DB" would be one escape, not byte 29 and a B.
    const Case cases[] = {
        {"\x07", {5, 10}, {5, 10}},
        {"\x09", {5, 1}, {5, 9}},
        {"\x09", {5, 8}, {5, 9}},
        {"\x09", {5, 9}, {5, 17}},
        {"\x09", {5, 72}, {5, 73}},
        {"\x09", {5, 73}, {5, 81}},
        {"\x09", {5, 80}, {5, 81}},
        {"\x09\x09", {5, 70}, {5, 81}},
        {"\x09", {5, 81}, {6, 9}},
        {"\x0A", {5, 40}, {6, 1}},
        {"\x0D", {28, 40}, {29, 1}},
        {"\x0A", {29, 40}, {29, 1}},
        {"\x0D", {30, 40}, {29, 1}},
        {"\x0D\x0A", {5, 40}, {7, 1}},
        {"\x0B", {17, 40}, {1, 1}},
        {"\x0C", {30, 40}, {1, 1}},
        {"\x1C", {5, 10}, {5, 11}},
        {"\x1C", {5, 79}, {5, 80}},
        {"\x1C", {5, 80}, {6, 1}},
        {"\x1C", {28, 80}, {29, 1}},
        {"\x1C", {29, 80}, {29, 80}},
        {"\x1C", {30, 80}, {30, 80}},
        {"\x1C", {30, 10}, {30, 11}},
        {"\x1D", {5, 10}, {5, 9}},
        {"\x1D", {5, 1}, {4, 80}},
        {"\x1D", {29, 1}, {28, 80}},
        {"\x1D", {1, 1}, {1, 1}},
        {"\x1D", {30, 1}, {30, 1}},
        {"\x1D", {30, 10}, {30, 9}},
        {"\x1D", {5, 81}, {5, 80}},
        {"\x1E", {5, 10}, {4, 10}},
        {"\x1E", {1, 10}, {1, 10}},
        {"\x1E", {30, 10}, {30, 10}},
        {"\x1E", {29, 10}, {28, 10}},
        {"\x1F", {5, 10}, {6, 10}},
        {"\x1F", {28, 10}, {29, 10}},
        {"\x1F", {29, 10}, {29, 10}},
        {"\x1F", {30, 10}, {30, 10}},
        {"A\x1D\x1D"
         "B",
         {5, 10},
         {5, 10}},
        // On a full row an item that draws no glyph does not break the line first.
        {"\x07", {5, 81}, {5, 81}},
        {"\x0A", {5, 81}, {6, 1}},
        {"\x1E", {5, 81}, {4, 81}},
        {"\x1F", {5, 81}, {6, 81}},
        {"\x1C", {5, 81}, {6, 1}},
        {"\x1C", {29, 81}, {29, 80}},
        {"\x1C", {30, 81}, {30, 80}},
        {"\x0B"
         "AB",
         {29, 79},
         {1, 3}},
    };
    for (const auto& c : cases) {
        // The screen is not cleared between cases, as nothing but the cursor's position is
        // compared.
        place(s, c.from.row, c.from.col);
        s.print_text(c.bytes);
        EXPECT_EQ(raw(s), c.to) << testing::PrintToString(std::string(c.bytes)) << " from "
                                << c.from.row << "," << c.from.col;
    }
}

TEST_F(ScreenTest, TheItemRuleWaitsForTheFirstGlyph) {
    // At row 29, column 79, "\x0b" "AB" first moves the cursor home; its glyphs then fit, so the
    // window does not scroll. A full row 29 with a byte 28 stays on column 80 and overwrites it.
    fill_pattern(s);
    s.set_cursor(29, 79);
    const auto before = snapshot(s);
    s.print_text(
        "\x0b"
        "AB");
    EXPECT_EQ(raw(s), (Cursor{1, 3}));
    // Counts pixel rows with at least one changed pixel; the break leaves a row after its first
    // difference. A scroll would change far more than the 16 rows of one text row.
    int changed_rows = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (s.pixel(x, y) != before[y * kScreenWidth + x]) {
                ++changed_rows;
                break;
            }
    EXPECT_EQ(changed_rows, 16);  // the two cells of row 1, nothing scrolled

    // Byte 28 takes the cursor from the pending column 81 back to 80 without a line break, so "Z"
    // replaces the '#' drawn by place() and the row is full again.
    place(s, 29, 81);
    s.print_text("\x1c");
    s.print_text("Z");
    EXPECT_EQ(raw(s), (Cursor{29, 81}));
}

TEST_F(ScreenTest, CursorControlsDrawNothing) {
    fill_pattern(s);
    const auto before = snapshot(s);
    s.set_cursor(10, 40);
    // The order keeps the cursor near the top: byte 11 sends it home, and the later bytes reach
    // row 4 at most. Line ends on row 29 or 30 would scroll and change pixels.
    s.print_text("\x07\x0B\x1C\x1D\x1E\x1F\x0A\x0D");
    EXPECT_EQ(snapshot(s), before);
}

TEST_F(ScreenTest, TabDrawsBlanksUpToTheNextStop) {
    fill_pattern(s);
    s.set_text_colour(12);
    s.set_cursor(3, 3);
    // From column 3 the next stop is column 9, so the tab writes six blank cells, 3 to 8, and the
    // letter lands on the stop.
    s.print_text("\tA");
    for (int k = 3; k <= 8; ++k) EXPECT_TRUE(cell_shows(s, 3, k, ' ', 12)) << "column " << k;
    EXPECT_TRUE(cell_shows(s, 3, 9, 'A', 12));
    EXPECT_NE(cell_picture(s, 3, 2), glyph_picture(' ', 0)) << "column before the tab is untouched";
}

TEST_F(ScreenTest, BeepByteCallsTheHandler) {
    s.print_text("\x07");  // no handler yet: nothing happens
    int beeps = 0;
    s.set_beep_handler([&] { ++beeps; });
    s.set_cursor(4, 4);
    // Byte 7 takes no column, so the two letters end up side by side. The literal is split because
    // "\x07b" would be read as a single escape.
    s.print_text(
        "a\x07"
        "b\x07");
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(text_at(s, 4, 4, 2), "ab");
}

TEST_F(ScreenTest, FormFeedClearsTheWindowButNotRow30) {
    fill_pattern(s);
    const auto before = snapshot(s);
    s.set_cursor(30, 5);
    // Byte 12 clears rows 1 to 29, pixel rows 0 to 463, even when the cursor stands on row 30, and
    // then moves the cursor home.
    s.print_text("\x0C");
    for (int y = 0; y < 464; ++y) ASSERT_TRUE(pixel_row_is(s, y, 0)) << "pixel row " << y;
    for (int y = 464; y < 480; ++y) ASSERT_TRUE(pixel_rows_equal(s, before, y, y));
    EXPECT_EQ(raw(s), (Cursor{1, 1}));
}

TEST_F(ScreenTest, BackspaceAndEscapeAreShownNotObeyed) {
    s.set_cursor(6, 20);
    s.print_text("ab\x08\x1B");
    EXPECT_TRUE(cell_shows(s, 6, 22, 8, 15));
    EXPECT_TRUE(cell_shows(s, 6, 23, 27, 15));
    EXPECT_EQ(text_at(s, 6, 20, 2), "ab");
    EXPECT_EQ(raw(s), (Cursor{6, 24}));
}

// The count has to grow when pixels change, by whatever amount; callers must not rely on a step of
// one.
TEST_F(ScreenTest, DrawingBumpsTheGeneration) {
    auto g = s.generation();
    s.print_text("x");
    EXPECT_GT(s.generation(), g);
    g = s.generation();
    s.print_text("\x0C");
    EXPECT_GT(s.generation(), g);
    g = s.generation();
    s.set_cursor(30, 1);
    // An empty line draws no glyph, so from row 30 the scroll alone must raise the count.
    s.print_line("");
    EXPECT_GT(s.generation(), g) << "scroll";
    g = s.generation();
    s.clear_screen();
    EXPECT_GT(s.generation(), g);
}

// ---------------------------------------------------------------- numbers

TEST(NumberText, StandardForm) {
    struct Case {
        float value;
        const char* text;
    };
    // A blank stands in for the plus sign, no zero precedes the point, and trailing zeros are
    // dropped after rounding to seven significant digits. 0.00048828125 has the digits 4882812 and
    // then exactly a 5, so it rounds up to .0004882813. 1.0000001 rounds to 1.000000 and is shown
    // as 1. The switch to exponent form is at ten million: 9999999 is still written out.
    const Case cases[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {8.0f, " 8"},
        {9.0f, " 9"},
        {22.0f, " 22"},
        {0.5f, " .5"},
        {0.1f, " .1"},
        {2.5f, " 2.5"},
        {6666.0f, " 6666"},
        {-3.0f, "-3"},
        {0.05f, " .05"},
        {-0.25f, "-.25"},
        {100.0f, " 100"},
        {1000000.0f, " 1000000"},
        {9999999.0f, " 9999999"},
        {0.3f, " .3"},
        {123.456f, " 123.456"},
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {0.001f, " .001"},
        {1e-8f, " .00000001"},
        {0.99999994f, " .9999999"},
        {9.999999f, " 9.999999"},
        {1.0000001f, " 1"},
        {0.0625f, " .0625"},
        {99999.99f, " 99999.99"},
        {0.12345675f, " .1234567"},  // the float lies just below the half
        // Exact halves round up, away from zero, whatever the digit before them.
        {1234566.5f, " 1234567"},
        {-1234566.5f, "-1234567"},
        {1048576.5f, " 1048577"},
        {0.00048828125f, " .0004882813"},
        {4194303.75f, " 4194304"},
        {1299999.75f, " 1300000"},  // the carry runs through the nines
        // Ten million and above: exponent form.
        {10000000.0f, " 1E+07"},
        {12345678.0f, " 1.234568E+07"},
        {-15000000.0f, "-1.5E+07"},
        {16777216.0f, " 1.677722E+07"},
        {99999992.0f, " 9.999999E+07"},
        {3e38f, " 3E+38"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << "value " << c.value;
}

TEST_F(ScreenTest, PrintNumberIsOneItemWithATrailingBlank) {
    fill_pattern(s);
    s.set_cursor(2, 1);
    // The trailing blank belongs to the item and counts when deciding whether it fits: " .5 "
    // takes four columns, not three.
    s.print_number(0.5f);
    EXPECT_EQ(text_at(s, 2, 1, 4), " .5 ");
    EXPECT_EQ(raw(s), (Cursor{2, 5}));

    s.set_cursor(2, 78);  // " 14 " needs four columns, three are left
    s.print_number(14.0f);
    EXPECT_EQ(text_at(s, 3, 1, 4), " 14 ");
    EXPECT_EQ(raw(s), (Cursor{3, 5}));

    s.set_cursor(4, 77);  // exactly fits
    s.print_number(14.0f);
    EXPECT_EQ(text_at(s, 4, 77, 4), " 14 ");
    EXPECT_EQ(raw(s), (Cursor{4, 81}));
}

TEST_F(ScreenTest, NumberFieldIsRightAlignedWithNothingAround) {
    struct Case {
        float value;
        const char* shown;
    };
    const Case cases[] = {
        {0.0f, " 0"},
        {3.0f, " 3"},
        {7.0f, " 7"},
        {15.0f, "15"},
        {10.0f, "10"},
        // Not passed by the program: nearest whole number (halves to even), "-" sign,
        // and a "%" mark in front of a number too wide for the field.
        {2.5f, " 2"},
        {3.5f, " 4"},
        {-5.0f, "-5"},
        {123.0f, "%123"},
    };
    for (const auto& c : cases) {
        fill_pattern(s);
        s.set_cursor(9, 30);
        s.print_number_field(c.value, "##");
        // Taken from the expected text, not from the mask, since a number too wide for "##" takes
        // more than two columns: "%123" takes four.
        const int len = static_cast<int>(std::string(c.shown).size());
        EXPECT_EQ(text_at(s, 9, 30, len), c.shown) << c.value;
        EXPECT_EQ(raw(s), (Cursor{9, 30 + len})) << c.value;
        // The cell after the field must still hold the fill pattern. print_number would have drawn
        // a blank there.
        EXPECT_NE(text_at(s, 9, 30 + len, 1), " ") << "no blank after the field";
    }

    s.set_cursor(9, 80);  // a two-column field never splits
    s.print_number_field(3.0f, "##");
    EXPECT_EQ(text_at(s, 10, 1, 2), " 3");
}

// ---------------------------------------------------------------- the font

TEST(Font, BlankBytesAndVisibleGlyphs) {
    auto blank = [](int b) {
        for (int y = 0; y < 16; ++y)
            if (kFont8x16[b][y] != 0) return false;
        return true;
    };
    for (int b = 0; b < 256; ++b) {
        // Bytes 0, 32 and 255 are the only ones allowed to be blank; an empty entry for any other
        // byte means a hole in the table.
        if (b == 0 || b == 32 || b == 255)
            EXPECT_TRUE(blank(b)) << "byte " << b;
        else
            EXPECT_FALSE(blank(b)) << "byte " << b;
    }
    for (int y = 0; y < 16; ++y) EXPECT_EQ(kFont8x16[0xDB][y], 0xFF) << "full block row " << y;
}

TEST(Font, LineDrawingGlyphsReachTheCellEdges) {
    // Frames are built from these cells side by side: their lines must run edge to edge.
    auto has_full_row = [](int b) {
        for (int y = 0; y < 16; ++y)
            if (kFont8x16[b][y] == 0xFF) return true;
        return false;
    };
    // Looks for one bit position that is set in all 16 rows, so the line meets the cells above and
    // below without a gap.
    auto has_full_column = [](int b) {
        for (int x = 0; x < 8; ++x) {
            bool full = true;
            for (int y = 0; y < 16; ++y) full = full && (kFont8x16[b][y] & (0x80 >> x));
            if (full) return true;
        }
        return false;
    };
    EXPECT_TRUE(has_full_row(0xC4));                           // ─
    EXPECT_TRUE(has_full_row(0xCD));                           // ═
    EXPECT_TRUE(has_full_column(0xB3));                        // │
    EXPECT_TRUE(has_full_column(0xBA));                        // ║
    EXPECT_TRUE(has_full_row(0xC5) && has_full_column(0xC5));  // ┼
    EXPECT_NE(kFont8x16[0xDA][15], 0);                         // ┌ goes down to the bottom row
    EXPECT_NE(kFont8x16[0xBC][0], 0);                          // ╝ comes from the top row
    EXPECT_NE(kFont8x16[0xBC][8] & 0x80, 0);                   // ... and from the left edge
}

// ---------------------------------------------------------------- the font converter

// Runs the converter on a made-up Unifont file: every character 8 wide with a marker pattern,
// except those listed as wide or left out.
int run_converter(const std::string& name, const std::string& extra_line, char32_t leave_out,
                  std::string& output) {
    const std::string dir = MUSTRINA_BINARY_DIR;
    const std::string hex = dir + "/" + name + ".hex";
    const std::string out = dir + "/" + name + ".cpp";
    // Removes the table of an earlier run. Otherwise a failing converter would seem to have
    // written output, and the check for an empty result would read the old file.
    std::remove(out.c_str());
    {
        // The surrounding block closes the stream, so the whole file is on disk before the
        // converter starts.
        std::ofstream f(hex);
        f << "0000:00000000000000000000000000000000\n";
        // Byte 0 has its own line above, so the loop starts at 1. The 32 hex digits are 16 rows of
        // one byte: a single bit moving left through rows 0 to 7, a full row 8 and AA in row 15,
        // so swapped or mirrored rows would show.
        for (int b = 1; b < 256; ++b) {
            const char32_t c = cp437_to_unicode(static_cast<unsigned char>(b));
            if (c == leave_out) continue;
            char line[64];
            std::snprintf(line, sizeof line, "%04X:%s\n", static_cast<unsigned>(c),
                          "0102040810204080FF000000000000AA");
            f << line;
        }
        // Comes last, so a character given here is a second definition of one already written.
        f << extra_line;
    }
    // Needs the make_font program in the build directory. Its messages are dropped because one
    // test makes it fail on purpose; the exit status tells the outcome.
    const std::string cmd = dir + "/make_font " + hex + " " + out + " 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    // Stays empty when the converter created no file, since reading from a stream that did not
    // open yields nothing.
    output = ss.str();
    return rc;
}

std::string converted_row_line(const std::string& output, int byte) {
    char tag[32];
    // The comment marks before the number and the " U+" after it keep 65 from matching the line of
    // byte 165 or 650.
    std::snprintf(tag, sizeof tag, "// %d U+", byte);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(tag) != std::string::npos) return line.substr(0, line.find("},"));
    return "";
}

TEST(FontConverter, ReducesWideGlyphsByPairsAndBlanksTheBlankBytes) {
    std::string out;
    // A 16-wide 'A' given after its narrow glyph replaces it: row 0 sets only the right pixel
    // of each pair in the left half, row 1 a single pixel at column 15, row 2 columns 0 and 1.
    const std::string wide_a =
        "0041:5500"
        "0001"
        "C000" +
        std::string(13 * 4, '0') + "\n";
    // 0xFFFF is no character of code page 437, so nothing is left out of the file.
    ASSERT_EQ(run_converter("font_wide", wide_a, 0xFFFF, out), 0);
    // Each pair of neighbouring pixels becomes one, lit if either is. 5500 is 01 four times and
    // then zeros, which gives 0xF0; 0001 lights just the last pair, 0x01; C000 has both pixels of
    // the first pair, 0x80.
    EXPECT_EQ(
        converted_row_line(out, 65),
        "    {0xF0,0x01,0x80,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00");
    // A glyph that is already 8 wide passes through unchanged, here the marker pattern.
    EXPECT_EQ(
        converted_row_line(out, 66),
        "    {0x01,0x02,0x04,0x08,0x10,0x20,0x40,0x80,0xFF,0x00,0x00,0x00,0x00,0x00,0x00,0xAA");
    // The file gives bytes 32 and 255 the marker pattern, so these zeros show that the converter
    // blanks them itself.
    for (int b : {0, 32, 255})
        EXPECT_EQ(
            converted_row_line(out, b),
            "    {0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00")
            << "byte " << b;
}

TEST(FontConverter, FailsOnAMissingCharacter) {
    std::string out;
    // One absent character must fail the whole run with a nonzero status, instead of leaving a
    // blank entry in the table.
    EXPECT_NE(run_converter("font_missing", "", 0x2561, out), 0);  // ╡
    EXPECT_TRUE(out.empty()) << "no half-written table";
}

}  // namespace
}  // namespace mustrina
