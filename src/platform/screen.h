// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The 640 x 480 screen of 16 colour indices, the 30 x 80 grid of 8 x 16 text cells laid over it,
// and the text operations: cursor, colour, glyphs, the item rule, the control bytes, the scrolling
// window of rows 1..29 (row 30 never scrolls) and the text forms of numbers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mustrina {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextRows = 30;
inline constexpr int kTextCols = 80;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

// The standard 16-colour palette (index 6 is brown), as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The standard text form of a number: a sign (blank or "-"), then the digits rounded to 7
// significant digits, without a "0" before the point (" 8", " .5", "-3").
std::string number_text(float value);

class Screen {
public:
    Screen();

    // --- Pixels. Row-major, one colour index (0..15) per byte. No clipping here.
    std::uint8_t* pixels() { return pixels_.data(); }
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::uint8_t pixel(int x, int y) const { return pixels_[y * kScreenWidth + x]; }
    void set_pixel(int x, int y, int colour) {
        pixels_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour & 15);
    }

    // Hosts that present the screen compare generations; every drawing operation bumps it.
    void touch() { ++generation_; }
    std::uint64_t generation() const { return generation_; }

    // --- Text operations.
    void open_graphics_screen();  // all pixels 0, cursor 1,1, text colour 15
    void clear_screen();          // all pixels 0, cursor 1,1
    // Either may be left out. Row 1..30, column 1..80; outside: failure 5.
    void set_cursor(std::optional<int> row, std::optional<int> col);
    void set_text_colour(int colour);  // 0..15; outside: failure 5
    int text_colour() const { return text_colour_; }
    void print_text(std::string_view bytes);  // one item, no line end
    void print_line(std::string_view bytes);  // print_text, then a line end
    void print_number(float value);           // number_text and one blank, as one item
    void print_number_field(float value, std::string_view picture);  // "##": right-aligned
    int cursor_row() const;  // the row the next glyph goes to
    int cursor_col() const;  // 1 when the row is full
    // The raw cursor: column 81 means the row is full.
    int raw_cursor_row() const { return row_; }
    int raw_cursor_col() const { return col_; }

    // Byte 7 sounds the warning tone; the owner of the tone generator installs it.
    void set_beep_handler(std::function<void()> beep) { beep_ = std::move(beep); }

private:
    void draw_glyph(unsigned char byte);
    void put_byte(unsigned char byte);
    void line_end();
    void scroll_window();
    void print_item(std::string_view bytes);

    std::array<std::uint8_t, kScreenPixels> pixels_{};
    std::uint64_t generation_ = 0;
    int row_ = 1;
    int col_ = 1;
    int text_colour_ = 15;
    std::function<void()> beep_;
};

}  // namespace mustrina
