// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/font.h"

namespace mustrina {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kWindowRows = 29;  // text rows 1..29 scroll; row 30 never does

// For each font row byte, the 8 pixel masks (0xFF where the glyph is set, leftmost bit first),
// so that a cell row is eight ANDs instead of eight bit tests.
struct RowMasks {
    std::uint8_t m[256][8];
    constexpr RowMasks() : m{} {
        for (int b = 0; b < 256; ++b)
            for (int c = 0; c < 8; ++c) m[b][c] = (b & (0x80 >> c)) ? 0xFF : 0x00;
    }
};
constexpr RowMasks kRowMasks;

bool is_tab_stop(int col) { return col % 8 == 1 && col >= 9 && col <= 73; }

// Every byte draws its glyph but the ten control bytes; of those, the tab draws blanks.
bool draws_glyph(unsigned char byte) {
    switch (byte) {
        case 7:
        case 10:
        case 11:
        case 12:
        case 13:
        case 28:
        case 29:
        case 30:
        case 31:
            return false;
        default:
            return true;
    }
}

// ---- Decimal digits of a float.
// A finite float is an integer mantissa times a power of two, so its decimal expansion is
// finite: at most 112 significant digits. std::to_chars gives them all exactly; the 7-digit
// rounding is then ours, halves up (printf would round ties to even).

struct Decimal {
    std::vector<std::uint8_t> digits;  // most significant first, no leading zeros
    int exponent = 0;                  // value = digits * 10^exponent
};

constexpr int kExactDigits = 120;

// Magnitude of a finite non-zero value.
Decimal exact_decimal(float value) {
    char text[kExactDigits + 16];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const char* end = std::to_chars(text, text + sizeof text, std::fabs(double{value}),
                                    std::chars_format::scientific, kExactDigits)
                          .ptr;  // the buffer holds every digit and the exponent
#else
    // A C++ library without floating-point to_chars (the web build's): printf's digits are
    // exact as well, and with more digits than the value has there is nothing to round.
    const char* end =
        text + std::snprintf(text, sizeof text, "%.*e", kExactDigits, std::fabs(double{value}));
#endif
    const char* e = std::find(static_cast<const char*>(text), end, 'e');
    Decimal d;
    for (const char* c = text; c != e; ++c)
        if (*c != '.') d.digits.push_back(static_cast<std::uint8_t>(*c - '0'));
    int e10 = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, e10);
    d.exponent = e10 - kExactDigits;
    return d;
}

// Rounds to at most `significant` digits, halves up, and drops trailing zeros.
void round_digits(Decimal& d, std::size_t significant) {
    if (d.digits.size() > significant) {
        const bool up = d.digits[significant] >= 5;
        d.exponent += static_cast<int>(d.digits.size() - significant);
        d.digits.resize(significant);
        if (up) {
            std::size_t i = significant;
            while (i > 0 && d.digits[i - 1] == 9) d.digits[--i] = 0;
            if (i == 0) {
                d.digits.insert(d.digits.begin(), 1);
                d.digits.pop_back();
                ++d.exponent;
            } else {
                ++d.digits[i - 1];
            }
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == 0) {
        d.digits.pop_back();
        ++d.exponent;
    }
}

}  // namespace

std::string number_text(float value) {
    if (std::isnan(value)) return " NaN";
    if (std::isinf(value)) return value < 0 ? "-INF" : " INF";
    if (value == 0.0f) return " 0";  // also -0: zero takes the blank sign

    std::string out(1, value < 0 ? '-' : ' ');
    Decimal d = exact_decimal(value);
    round_digits(d, 7);
    const int n = static_cast<int>(d.digits.size());
    const int p = d.exponent + n;  // digits before the decimal point

    if (p <= 7) {
        if (p <= 0) {
            out += '.';
            out.append(static_cast<std::size_t>(-p), '0');
            for (auto digit : d.digits) out += static_cast<char>('0' + digit);
        } else {
            for (int i = 0; i < p; ++i) out += i < n ? static_cast<char>('0' + d.digits[i]) : '0';
            if (n > p) {
                out += '.';
                for (int i = p; i < n; ++i) out += static_cast<char>('0' + d.digits[i]);
            }
        }
        return out;
    }

    // Large magnitudes: one digit before the point and a signed two-digit exponent.
    out += static_cast<char>('0' + d.digits[0]);
    if (n > 1) {
        out += '.';
        for (int i = 1; i < n; ++i) out += static_cast<char>('0' + d.digits[i]);
    }
    const int e10 = p - 1;
    out += "E+";
    if (e10 < 10) out += '0';
    out += std::to_string(e10);
    return out;
}

Screen::Screen() = default;

void Screen::open_graphics_screen() {
    pixels_.fill(0);
    row_ = 1;
    col_ = 1;
    text_colour_ = 15;
    touch();
}

void Screen::clear_screen() {
    pixels_.fill(0);
    row_ = 1;
    col_ = 1;
    touch();
}

void Screen::set_cursor(std::optional<int> row, std::optional<int> col) {
    if (row && (*row < 1 || *row > kTextRows)) fail_illegal_call();
    if (col && (*col < 1 || *col > kTextCols)) fail_illegal_call();
    if (row) row_ = *row;
    if (col) col_ = *col;
}

void Screen::set_text_colour(int colour) {
    if (colour < 0 || colour > 15) fail_illegal_call();
    text_colour_ = colour;
}

int Screen::cursor_row() const {
    if (col_ <= kTextCols) return row_;
    return row_ < kWindowRows ? row_ + 1 : kWindowRows;
}

int Screen::cursor_col() const { return col_ <= kTextCols ? col_ : 1; }

void Screen::print_text(std::string_view bytes) { print_item(bytes); }

void Screen::print_line(std::string_view bytes) {
    print_item(bytes);
    line_end();
}

void Screen::print_number(float value) {
    std::string text = number_text(value);
    text += ' ';
    print_item(text);
}

void Screen::print_number_field(float value, std::string_view picture) {
    int width = 0;
    for (char c : picture)
        if (c == '#') ++width;
    if (width == 0) fail_illegal_call();

    // Whole numbers are what the field is for; anything else is shown as its nearest whole
    // number (halves to even, like every other conversion to an integer), and a value too wide
    // for the field is shown in full behind a "%" mark rather than cut.
    const double whole = std::nearbyint(static_cast<double>(value));
    std::string digits;
    if (std::isfinite(whole) && std::fabs(whole) < 1e15) {
        digits = std::to_string(static_cast<long long>(whole));
    } else {
        digits = number_text(value);
        if (digits[0] == ' ') digits.erase(0, 1);
    }
    std::string field;
    if (static_cast<int>(digits.size()) > width) {
        field = "%" + digits;
    } else {
        field.assign(static_cast<std::size_t>(width) - digits.size(), ' ');
        field += digits;
    }
    print_item(field);
}

// The item rule is applied before the item's first glyph, with the column the cursor has then:
// an item of bytes that only move the cursor or beep draws no glyph and never breaks the line.
void Screen::print_item(std::string_view bytes) {
    bool checked = false;
    for (char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        if (!checked && draws_glyph(byte)) {
            checked = true;
            if (col_ != 1 && static_cast<int>(bytes.size()) > kTextCols + 1 - col_) line_end();
        }
        put_byte(byte);
    }
}

void Screen::put_byte(unsigned char byte) {
    switch (byte) {
        case 7:
            if (beep_) beep_();
            return;
        case 9:
            do {
                draw_glyph(' ');
            } while (!is_tab_stop(col_) && col_ <= kTextCols);
            return;
        case 10:
        case 13:
            line_end();
            return;
        case 11:
            row_ = 1;
            col_ = 1;
            return;
        case 12:
            std::memset(pixels_.data(), 0,
                        static_cast<std::size_t>(kWindowRows) * kCellHeight * kScreenWidth);
            touch();
            row_ = 1;
            col_ = 1;
            return;
        case 28:
            // A full row (column 81) counts as standing on its last cell.
            if (col_ < kTextCols) {
                ++col_;
            } else if (row_ < kWindowRows) {
                ++row_;
                col_ = 1;
            } else {
                col_ = kTextCols;
            }
            return;
        case 29:
            if (col_ > 1) {
                --col_;
            } else if (row_ > 1 && row_ < kTextRows) {
                --row_;
                col_ = kTextCols;
            }
            return;
        case 30:
            if (row_ > 1 && row_ < kTextRows) --row_;
            return;
        case 31:
            if (row_ < kWindowRows) ++row_;
            return;
        default:
            draw_glyph(byte);
            return;
    }
}

void Screen::draw_glyph(unsigned char byte) {
    if (col_ > kTextCols) line_end();
    const std::uint8_t colour = static_cast<std::uint8_t>(text_colour_);
    const std::uint8_t* glyph = kFont8x16[byte];
    std::uint8_t* cell =
        pixels_.data() + (row_ - 1) * kCellHeight * kScreenWidth + (col_ - 1) * kCellWidth;
    for (int y = 0; y < kCellHeight; ++y) {
        const std::uint8_t* mask = kRowMasks.m[glyph[y]];
        std::uint8_t* p = cell + y * kScreenWidth;
        for (int x = 0; x < kCellWidth; ++x) p[x] = mask[x] & colour;
    }
    ++col_;
    touch();
}

void Screen::line_end() {
    col_ = 1;
    if (row_ < kWindowRows) {
        ++row_;
    } else {
        scroll_window();
        row_ = kWindowRows;
    }
}

void Screen::scroll_window() {
    constexpr std::size_t row_bytes = static_cast<std::size_t>(kCellHeight) * kScreenWidth;
    std::uint8_t* base = pixels_.data();
    std::memmove(base, base + row_bytes, (kWindowRows - 1) * row_bytes);
    std::memset(base + (kWindowRows - 1) * row_bytes, 0, row_bytes);
    touch();
}

}  // namespace mustrina
