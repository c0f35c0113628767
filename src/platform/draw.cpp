// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "platform/failure.h"
#include "platform/numeric.h"

namespace mustrina {

namespace {

constexpr std::int64_t kUnit = 256;  // the graphics cursor counts 1/256 pixel
constexpr std::int64_t kHalf = kUnit / 2;

bool on_screen(std::int64_t x, std::int64_t y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// Whole-pixel part of a cursor coordinate (floor, also left of and above the screen).
std::int64_t whole(std::int64_t units) { return units >> 8; }

// Largest image a store of this capacity can hold: the stored form spends half a byte per pixel
// at best (widths that are multiples of 8).
std::size_t max_pixels(std::size_t capacity_bytes) {
    return capacity_bytes < 4 ? 0 : 2 * (capacity_bytes - 4);
}

// dst ^= src (or dst = src) on the 4-bit indices of one row. Rows of 16 bytes or more go in
// 16-byte pieces, the last piece ending flush with the row and overlapping the one before it:
// both are read before either is written, and the overlapped bytes are written last by the
// earlier piece, so no byte is combined twice. A 45-pixel stamp row is three such pieces.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

template <typename T>
inline T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void store(std::uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

template <typename T>
inline T low_nibbles() {
    T v;
    std::memset(&v, 0x0F, sizeof v);
    return v;
}

template <bool kXor, typename T>
inline T combined(const std::uint8_t* dst, const std::uint8_t* src) {
    T v = load<T>(src);
    if constexpr (kXor) v ^= load<T>(dst);
    return v & low_nibbles<T>();
}

template <bool kXor>
inline void combine_row(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, int n) {
    if (n >= 16) {
        const int last = n - 16;  // start of the piece that ends the row
        int i = 0;
        for (; i + 16 < last; i += 16) store(dst + i, combined<kXor, Bytes16>(dst + i, src + i));
        // Now i <= last <= i + 16: the piece at i and the one ending the row cover the rest.
        const Bytes16 tail = combined<kXor, Bytes16>(dst + last, src + last);
        const Bytes16 before = combined<kXor, Bytes16>(dst + i, src + i);
        store(dst + last, tail);
        store(dst + i, before);
        return;
    }
    int i = 0;
    if (n - i >= 8) store(dst + i, combined<kXor, std::uint64_t>(dst + i, src + i)), i += 8;
    if (n - i >= 4) store(dst + i, combined<kXor, std::uint32_t>(dst + i, src + i)), i += 4;
    if (n - i >= 2) store(dst + i, combined<kXor, std::uint16_t>(dst + i, src + i)), i += 2;
    if (n - i >= 1) store(dst + i, combined<kXor, std::uint8_t>(dst + i, src + i));
}

// All rows of an image. For the widths a stamp can have the width is a constant, so that each
// row compiles to its few pieces without a branch; wider images take the general row.
using RowsFn = void (*)(std::uint8_t*, const std::uint8_t*, int w, int h);

template <bool kXor, int kW>
void combine_rows(std::uint8_t* dst, const std::uint8_t* src, int w, int h) {
    const int width = kW > 0 ? kW : w;
    for (int j = 0; j < h; ++j, dst += kScreenWidth, src += width)
        combine_row<kXor>(dst, src, width);
}

constexpr int kFixedWidths = 64;

template <bool kXor, std::size_t... kW>
constexpr std::array<RowsFn, sizeof...(kW)> rows_table(std::index_sequence<kW...>) {
    return {&combine_rows<kXor, static_cast<int>(kW)>...};  // entry 0: any width
}

constexpr auto kXorRows = rows_table<true>(std::make_index_sequence<kFixedWidths + 1>{});
constexpr auto kPsetRows = rows_table<false>(std::make_index_sequence<kFixedWidths + 1>{});

// Reads the turtle command string. Blanks are skipped before every command, between the two
// letters of "TA", between a letter and its number and after a sign; a number is an optional
// sign and at least one digit.
class TurtleReader {
public:
    explicit TurtleReader(std::string_view s) : s_(s) {}

    bool at_end() {
        skip_blanks();
        return i_ >= s_.size();
    }

    // The next letter, upper-cased.
    char letter() {
        skip_blanks();
        if (i_ >= s_.size()) fail_illegal_call();
        char c = s_[i_++];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return c;
    }

    std::int64_t number() {
        skip_blanks();
        bool negative = false;
        if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) {
            negative = s_[i_] == '-';
            ++i_;
            skip_blanks();
        }
        if (i_ >= s_.size() || !is_digit(s_[i_])) fail_illegal_call();
        std::int64_t v = 0;
        while (i_ < s_.size() && is_digit(s_[i_])) {
            v = v * 10 + (s_[i_++] - '0');
            if (v > kMaxMagnitude) fail_illegal_call();
        }
        return negative ? -v : v;
    }

private:
    static constexpr std::int64_t kMaxMagnitude = 2147483647;
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    void skip_blanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

ImageStore::ImageStore(std::size_t capacity_bytes) : capacity_(capacity_bytes) {
    // Reserved once, so that cutting an image never allocates however often it is done.
    image_.pixels.reserve(max_pixels(capacity_bytes));
}

Draw::Draw(Screen& screen) : screen_(screen) { set_cursor_pixel(0, 0); }

void Draw::set_cursor_pixel(int x, int y) {
    gx_ = static_cast<std::int64_t>(x) * kUnit + kHalf;
    gy_ = static_cast<std::int64_t>(y) * kUnit + kHalf;
}

int Draw::cursor_x() const { return static_cast<int>(whole(gx_)); }
int Draw::cursor_y() const { return static_cast<int>(whole(gy_)); }

// The line drawer's stepping: pixel j of M + 1 lies j steps along the major axis and
// floor(j*m/M + 3/4) along the minor one, from the end with the smaller x. Only the stretch of the
// major axis that lies on the screen is walked, so a line far off the screen costs nothing.
void Draw::plot_line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                     int colour) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const std::int64_t dx = x2 - x1;
    const std::int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
    const std::int64_t sy = y2 >= y1 ? 1 : -1;
    const bool x_major = dx >= dy;
    const std::int64_t big = x_major ? dx : dy;
    const std::int64_t small = x_major ? dy : dx;

    if (big == 0) {
        if (on_screen(x1, y1))
            screen_.set_pixel(static_cast<int>(x1), static_cast<int>(y1), colour);
        return;
    }

    // Range of j whose major coordinate is on the screen.
    std::int64_t j0 = 0, j1 = big;
    if (x_major) {
        j0 = std::max<std::int64_t>(j0, -x1);
        j1 = std::min<std::int64_t>(j1, kScreenWidth - 1 - x1);
    } else if (sy > 0) {
        j0 = std::max<std::int64_t>(j0, -y1);
        j1 = std::min<std::int64_t>(j1, kScreenHeight - 1 - y1);
    } else {
        j0 = std::max<std::int64_t>(j0, y1 - (kScreenHeight - 1));
        j1 = std::min<std::int64_t>(j1, y1);
    }
    const __int128 den = static_cast<__int128>(4) * big;
    for (std::int64_t j = j0; j <= j1; ++j) {
        const auto minor = static_cast<std::int64_t>(
            (static_cast<__int128>(4) * j * small + static_cast<__int128>(3) * big) / den);
        const std::int64_t px = x_major ? x1 + j : x1 + minor;
        const std::int64_t py = x_major ? y1 + sy * minor : y1 + sy * j;
        if (on_screen(px, py))
            screen_.set_pixel(static_cast<int>(px), static_cast<int>(py), colour);
    }
}

void Draw::draw_line(int x1, int y1, int x2, int y2, int colour) {
    screen_.touch();
    plot_line(x1, y1, x2, y2, colour);
    set_cursor_pixel(x2, y2);
}

void Draw::draw_box(int x1, int y1, int x2, int y2, int colour) {
    screen_.touch();
    plot_line(x1, y2, x2, y2, colour);
    plot_line(x1, y1, x2, y1, colour);
    plot_line(x2, y1, x2, y2, colour);
    plot_line(x1, y1, x1, y2, colour);
    set_cursor_pixel(x2, y2);
}

void Draw::fill_box(int x1, int y1, int x2, int y2, int colour) {
    screen_.touch();
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left <= right) {
        const auto c = static_cast<std::uint8_t>(colour & 15);
        for (int y = top; y <= bottom; ++y)
            std::memset(screen_.pixels() + y * kScreenWidth + left, c,
                        static_cast<std::size_t>(right - left + 1));
    }
    set_cursor_pixel(x2, y2);
}

void Draw::draw_circle(int cx, int cy, float radius, int colour) {
    // A radius past 2^30 would overflow the coordinates of its own outline; it is refused along
    // with negative ones rather than drawn wrongly.
    if (!(radius >= 0) || radius > 1073741824.0f) fail_illegal_call();
    screen_.touch();
    const std::int64_t r = round_half_even(radius);
    auto plot = [&](std::int64_t px, std::int64_t py) {
        if (on_screen(px, py))
            screen_.set_pixel(static_cast<int>(px), static_cast<int>(py), colour);
    };
    std::int64_t x = 0, y = r, d = 1 - r;
    for (;;) {
        plot(cx + x, cy + y);
        plot(cx - x, cy + y);
        plot(cx + x, cy - y);
        plot(cx - x, cy - y);
        plot(cx + y, cy + x);
        plot(cx - y, cy + x);
        plot(cx + y, cy - x);
        plot(cx - y, cy - x);
        if (x >= y) break;
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    set_cursor_pixel(cx, cy);
}

// Paints one span and says whether any pixel changed.
bool Draw::paint_span(int y, int left, int right, const FillPaint& paint) {
    std::uint8_t* row = screen_.pixels() + y * kScreenWidth;
    const std::uint8_t* colours = paint.colours[y % paint.rows];
    bool changed = false;
    for (int x = left; x <= right; ++x) {
        const std::uint8_t c = colours[x & 7];
        if (row[x] != c) {
            row[x] = c;
            changed = true;
        }
    }
    return changed;
}

// The span fill. A span is a maximal run of non-border pixels in one row. The seed's span looks
// both up and down; any other span goes on only when painting it changed something, or when its
// tile row is all zeros. A span that goes on looks at the next row over its own width, and back at
// the row it came from where it reaches beyond its parent, so that the fill turns round corners.
//
// Painting never removes a border pixel (it may add some, when a tile holds the border colour), so
// runs only ever split; a span's first painting therefore sees its original pixels and explores all
// of its neighbours, and any later visit to the same pixels paints nothing new. That makes the
// result independent of the order in which tasks are taken, which is simply last in, first out.
void Draw::region_fill(int x, int y, const FillPaint& paint, int border_colour) {
    set_cursor_pixel(x, y);
    if (!on_screen(x, y)) return;
    std::uint8_t* px = screen_.pixels();
    const int border = border_colour;
    auto is_border = [&](int cx, int cy) { return px[cy * kScreenWidth + cx] == border; };
    if (is_border(x, y)) return;
    screen_.touch();

    fill_tasks_.clear();
    zero_row_spans_.clear();
    // A span whose tile row is all zeros goes on even though it changes nothing, so in a region
    // with a hole the fill could run round the hole for ever. Such a span is therefore taken only
    // once per row, extent and direction: a second visit would paint the same pixels and look at
    // the same neighbours, all of which the first visit has already reached, so the guard cuts
    // off only repetitions and never changes what gets painted.
    auto span_key = [](int row, int left, int right, int dir) {
        return static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint64_t>(left) << 16 |
               static_cast<std::uint64_t>(right) << 1 | (dir > 0 ? 1u : 0u);
    };

    auto extent = [&](int cx, int cy, int& left, int& right) {
        left = cx;
        right = cx;
        while (left > 0 && !is_border(left - 1, cy)) --left;
        while (right < kScreenWidth - 1 && !is_border(right + 1, cy)) ++right;
    };

    int sl, sr;
    extent(x, y, sl, sr);
    paint_span(y, sl, sr, paint);
    if (paint.zero_row[y % paint.rows]) {
        zero_row_spans_.insert(span_key(y, sl, sr, 1));
        zero_row_spans_.insert(span_key(y, sl, sr, -1));
    }
    fill_tasks_.push_back({y - 1, sl, sr, -1, sl, sr});
    fill_tasks_.push_back({y + 1, sl, sr, 1, sl, sr});

    while (!fill_tasks_.empty()) {
        const FillTask t = fill_tasks_.back();
        fill_tasks_.pop_back();
        if (t.y < 0 || t.y >= kScreenHeight) continue;
        const bool zero_row = paint.zero_row[t.y % paint.rows];
        int cx = t.xl;
        while (cx <= t.xr) {
            if (is_border(cx, t.y)) {
                ++cx;
                continue;
            }
            int left, right;
            extent(cx, t.y, left, right);
            cx = right + 2;  // right + 1 is a border pixel or off the screen
            if (zero_row && !zero_row_spans_.insert(span_key(t.y, left, right, t.dir)).second)
                continue;
            const bool changed = paint_span(t.y, left, right, paint);
            if (!changed && !zero_row) continue;
            fill_tasks_.push_back({t.y + t.dir, left, right, t.dir, left, right});
            if (left < t.pl)
                fill_tasks_.push_back({t.y - t.dir, left, t.pl - 1, -t.dir, left, right});
            if (right > t.pr)
                fill_tasks_.push_back({t.y - t.dir, t.pr + 1, right, -t.dir, left, right});
        }
    }
}

void Draw::flood_fill(int x, int y, int fill_colour, int border_colour) {
    FillPaint paint;
    paint.rows = 1;
    std::memset(paint.colours[0], fill_colour & 15, sizeof paint.colours[0]);
    paint.zero_row[0] = false;
    region_fill(x, y, paint, border_colour);
}

void Draw::tile_fill(int x, int y, std::string_view tile, int border_colour) {
    if (tile.empty() || tile.size() > 255) fail_illegal_call();
    FillPaint paint;
    paint.rows = static_cast<int>((tile.size() + 3) / 4);
    for (int r = 0; r < paint.rows; ++r) {
        std::uint8_t bytes[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const std::size_t i = static_cast<std::size_t>(r) * 4 + k;
            if (i < tile.size()) bytes[k] = static_cast<std::uint8_t>(tile[i]);
        }
        paint.zero_row[r] = (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0;
        for (int col = 0; col < 8; ++col) {
            const int bit = 7 - col;
            std::uint8_t c = 0;
            for (int k = 0; k < 4; ++k)
                c |= static_cast<std::uint8_t>(((bytes[k] >> bit) & 1) << k);
            paint.colours[r][col] = c;
        }
    }
    region_fill(x, y, paint, border_colour);
}

void Draw::set_point(int x, int y, int colour) {
    screen_.touch();
    if (on_screen(x, y)) screen_.set_pixel(x, y, colour);
    set_cursor_pixel(x, y);
}

void Draw::save_rect(int x1, int y1, int x2, int y2, ImageStore& store) {
    const int left = std::min(x1, x2);
    const int top = std::min(y1, y2);
    const std::int64_t w64 = static_cast<std::int64_t>(std::max(x1, x2)) - left + 1;
    const std::int64_t h64 = static_cast<std::int64_t>(std::max(y1, y2)) - top + 1;
    // Never asked for off the screen; refusing it keeps the copy inside the pixels.
    if (!on_screen(left, top) || left + w64 > kScreenWidth || top + h64 > kScreenHeight)
        fail_illegal_call();
    const int w = static_cast<int>(w64);
    const int h = static_cast<int>(h64);
    if (rect_image_bytes(w, h) > store.capacity_bytes()) fail_illegal_call();

    RectImage& img = store.image();
    img.w = w;
    img.h = h;
    img.pixels.resize(static_cast<std::size_t>(w) * h);  // within the reserved capacity
    const std::uint8_t* src = screen_.pixels() + top * kScreenWidth + left;
    for (int j = 0; j < h; ++j)
        std::memcpy(img.pixels.data() + static_cast<std::size_t>(j) * w, src + j * kScreenWidth,
                    static_cast<std::size_t>(w));
    set_cursor_pixel(x2, y2);
}

void Draw::put_rect(int x, int y, const RectImage& image, PutMode mode) {
    const int w = image.w;
    const int h = image.h;
    if (image.empty() || w < 0 || h < 0 ||
        image.pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        fail_illegal_call();
    if (x < 0 || y < 0 || static_cast<std::int64_t>(x) + w > kScreenWidth ||
        static_cast<std::int64_t>(y) + h > kScreenHeight)
        fail_illegal_call();
    screen_.touch();
    const auto& rows = mode == PutMode::Xor ? kXorRows : kPsetRows;
    rows[w <= kFixedWidths ? w : 0](screen_.pixels() + y * kScreenWidth + x, image.pixels.data(), w,
                                    h);
    set_cursor_pixel(x, y);
}

void Draw::turtle_draw(std::string_view commands) {
    screen_.touch();
    TurtleReader in(commands);
    while (!in.at_end()) {
        const char c = in.letter();
        if (c == 'C') {
            const std::int64_t n = in.number();
            if (n < 0 || n > 15) fail_illegal_call();
            turtle_colour_ = static_cast<int>(n);
        } else if (c == 'R') {
            const std::int64_t n = in.number();
            const double t = turtle_angle_ * std::numbers::pi / 180.0;
            const auto dx = static_cast<std::int64_t>(
                std::llround(static_cast<double>(n) * kUnit * std::cos(t)));
            const auto dy = static_cast<std::int64_t>(
                std::llround(-static_cast<double>(n) * kUnit * std::sin(t)));
            const std::int64_t x0 = whole(gx_), y0 = whole(gy_);
            gx_ += dx;
            gy_ += dy;
            plot_line(x0, y0, whole(gx_), whole(gy_), turtle_colour_);
        } else if (c == 'T') {
            if (in.letter() != 'A') fail_illegal_call();
            const std::int64_t n = in.number();
            if (n < -360 || n > 360) fail_illegal_call();
            turtle_angle_ = static_cast<double>(n);
        } else {
            fail_illegal_call();
        }
    }
}

}  // namespace mustrina
