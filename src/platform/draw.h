// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel operations on the screen: lines, boxes, circles, region fills with a colour or a tile,
// points, saved screen rectangles put back by Pset or Xor, and turtle drawing from the graphics
// cursor, which carries a fraction of 1/256 pixel on each axis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/screen.h"

namespace mustrina {

enum class PutMode { Pset, Xor };

// A rectangle of pixels cut from the screen.
struct RectImage {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> pixels;  // w * h colour indices, row-major
    bool empty() const { return w == 0 || h == 0; }
};

// Bytes that a w x h image occupies in its store: two words, then per row and colour bit one bit
// per pixel, rounded up to whole bytes.
constexpr std::size_t rect_image_bytes(int w, int h) {
    return 4 + static_cast<std::size_t>(h) * 4 * ((static_cast<std::size_t>(w) + 7) / 8);
}

// An image store of fixed capacity, allocated once by its owner.
class ImageStore {
public:
    explicit ImageStore(std::size_t capacity_bytes);
    std::size_t capacity_bytes() const { return capacity_; }
    const RectImage& image() const { return image_; }
    RectImage& image() { return image_; }
    void clear() { image_.w = image_.h = 0; }

private:
    std::size_t capacity_;
    RectImage image_;
};

class Draw {
public:
    explicit Draw(Screen& screen);

    void draw_line(int x1, int y1, int x2, int y2, int colour);
    void draw_box(int x1, int y1, int x2, int y2, int colour);
    void fill_box(int x1, int y1, int x2, int y2, int colour);
    void draw_circle(int cx, int cy, float radius, int colour);  // radius < 0: failure 5
    void flood_fill(int x, int y, int fill_colour, int border_colour);
    void tile_fill(int x, int y, std::string_view tile, int border_colour);  // 1..255 bytes
    void set_point(int x, int y, int colour);
    // Fails with 5 when the image does not fit into the store.
    void save_rect(int x1, int y1, int x2, int y2, ImageStore& store);
    // Fails with 5 when any part would lie outside the screen (or the image is empty).
    void put_rect(int x, int y, const RectImage& image, PutMode mode);
    void turtle_draw(std::string_view commands);

    // The graphics cursor, whole pixels.
    int cursor_x() const;
    int cursor_y() const;

private:
    // One pending look at a row: the runs of non-border pixels that meet [xl, xr] in row y were
    // reached moving in direction dir (+1 down, -1 up) from the span [pl, pr] in row y - dir.
    struct FillTask {
        int y, xl, xr, dir, pl, pr;
    };
    // What a region fill paints: the colour of each pixel, and whether a tile row always lets
    // the fill continue.
    struct FillPaint {
        std::uint8_t colours[64][8];  // by row (y mod rows) and x mod 8
        bool zero_row[64];
        int rows;
    };

    void set_cursor_pixel(int x, int y);  // fraction one half
    void plot_line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int colour);
    void region_fill(int x, int y, const FillPaint& paint, int border_colour);
    bool paint_span(int y, int left, int right, const FillPaint& paint);

    Screen& screen_;
    std::vector<FillTask> fill_tasks_;
    std::unordered_set<std::uint64_t> zero_row_spans_;
    std::int64_t gx_ = 0;  // graphics cursor in 1/256 pixel
    std::int64_t gy_ = 0;
    int turtle_colour_ = 15;
    double turtle_angle_ = 0;  // degrees
};

}  // namespace mustrina
