// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The pictures of an atlas: a work area reduced to a cell, the contact sheet that holds the
// cells in a grid with their labels under them in the program's own font, and PNG files of
// either made in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/files/image_files.h"

namespace mustrina {

inline constexpr int kWorkAreaHeight = 384;
inline constexpr int kSheetMargin = 8;      // around the grid
inline constexpr int kSheetGap = 8;         // between cells, and under a cell's label
inline constexpr int kLabelGap = 4;         // between a cell and its label
inline constexpr int kSheetBackground = 8;  // palette colours
inline constexpr int kLabelColour = 15;
inline constexpr int kFooterColour = 7;

// A picture either of colour indices (one byte a pixel) or of RGB (three bytes a pixel).
struct Picture {
    int width = 0, height = 0;
    bool indexed = true;
    std::vector<std::uint8_t> pixels;
};

// The work area (the top 384 rows of a 640-pixel-wide screen) reduced by `scale`: at 1 the
// indices themselves, otherwise each pixel the rounded mean of the palette colours of a
// scale x scale square.
Picture reduce_work_area(const std::uint8_t* screen, int scale);

// Label items put on lines of at most `width` characters, each item whole on one line where it
// fits (cut where it does not).
std::vector<std::string> label_lines(const std::vector<std::string>& items, int width);

struct SheetLayout {
    int scale = 4, columns = 1, rows = 1, label_lines = 1, footer_lines = 0;
    int cell_width() const { return 640 / scale; }
    int cell_height() const { return kWorkAreaHeight / scale; }
    int pitch_x() const { return cell_width() + kSheetGap; }
    int pitch_y() const { return cell_height() + kLabelGap + 16 * label_lines + kSheetGap; }
    int width() const { return 2 * kSheetMargin + columns * pitch_x() - kSheetGap; }
    int height() const {
        return kSheetMargin + rows * pitch_y() + 16 * footer_lines + kSheetMargin;
    }
    int cell_x(int index) const { return kSheetMargin + index % columns * pitch_x(); }
    int cell_y(int index) const { return kSheetMargin + index / columns * pitch_y(); }
};

class ContactSheet {
public:
    // Cleared to the background colour; indexed at scale 1, RGB otherwise.
    explicit ContactSheet(const SheetLayout& layout);
    const SheetLayout& layout() const { return layout_; }
    // Cells of different indices may be put from different threads at once.
    void put_cell(int index, const Picture& cell);
    // UTF-8 lines under the cell; characters without a code-page-437 byte show as '?'.
    void put_label(int index, const std::vector<std::string>& lines);
    void put_footer(const std::vector<std::string>& lines);
    const Picture& picture() const { return picture_; }

private:
    void put_text(int x, int y, const std::string& utf8, int colour, int most_chars);
    SheetLayout layout_;
    Picture picture_;
};

// The PNG file of a picture, with its text chunks (before the image data): indexed ones at bit
// depth 4 with the screen's 16 colours, RGB ones at 8 bits a channel; compressed on up to
// `threads` threads. Throws std::runtime_error when zlib fails.
std::string png_bytes(const Picture& picture, const std::vector<PngText>& texts = {},
                      unsigned threads = 1);

}  // namespace mustrina
