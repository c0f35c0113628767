// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A printout as a PDF for today's printers: the bytes a line printer would receive (code page 437)
// laid out as the printer would put them on paper, 80 columns by 66 lines a page, and set on A4
// portrait pages in GNU Unifont, so that the PDF's text is the printout's text. And a poster: a
// picture on one page of the paper asked for, with sharp pixels and a caption in the same font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mustrina {

inline constexpr int kPrinterColumns = 80;
inline constexpr int kPrinterLines = 66;  // an 11-inch form at 6 lines an inch
// The width of a column on the page, in points: 80 of them span 181 mm of the 210. Text
// extractors that assume a fixed pitch (pdftotext -layout -fixed 6.4) get the columns back exactly.
inline constexpr double kPrintoutColumnPitch = 6.4;

// One sheet as printed: kPrinterLines lines of kPrinterColumns code-page-437 bytes, blank cells
// as spaces.
using PrintedSheet = std::vector<std::string>;

// What the print head does with the bytes. CR goes back to column 1; LF goes to the next line and
// back to column 1 (as the line printers do that the program was written for; CR LF is one line
// end); FF ends the sheet. NUL is ignored, as printers do. Every other byte, the ones below 32 and
// 127 included, prints its code-page-437 glyph in the next column (255's is a blank). A byte
// printed over another (after a CR) takes the cell, but a blank never erases one. A line longer
// than 80 columns goes on in the next line and a sheet longer than 66 lines on the next sheet, so
// nothing is lost. A sheet ends at FF (but a FF on the fresh sheet that the lines ran onto starts
// no other), or at the end when it holds anything; an empty printout is one blank sheet.
std::vector<PrintedSheet> lay_out_printout(std::string_view bytes);

// The printout as a PDF document, one A4 page per sheet. Throws std::runtime_error when the font
// cannot be loaded (naming the file) or cairo fails.
std::string printout_pdf(std::string_view bytes);

// The same, written under a temporary name beside `path` and renamed into place; throws
// std::runtime_error with a message that names the file.
void write_printout_pdf(const std::string& path, std::string_view bytes);

// A sheet of paper, in millimetres, portrait.
struct PaperSize {
    double width_mm, height_mm;
};
// A4, A3, A2, Letter or Legal (as written here); nullopt for any other name.
std::optional<PaperSize> paper_by_name(std::string_view name);
// The names paper_by_name knows, for messages: "A4|A3|A2|Letter|Legal".
extern const char* const kPaperNames;

// A poster: the picture (width x height colour indices 0..15, row by row, in the screen's palette)
// on one page of `paper` (turned for `landscape`), as large as the page allows inside its margins
// with room for the caption under it. The picture is embedded once, at its own size, and marked
// never to be smoothed (/Interpolate false, nearest-neighbour scaling), so every pixel stays a
// sharp square at any zoom. The caption, lines of UTF-8 set in Unifont under the picture, is
// wrapped at blanks to the picture's width and comes back as text from a text extractor. Throws
// std::runtime_error as printout_pdf does.
std::string poster_pdf(const std::uint8_t* pixels, int width, int height, PaperSize paper,
                       bool landscape, const std::vector<std::string>& caption);

// The OpenType font the pages are set in, as found at build time.
const char* printout_font_file();

}  // namespace mustrina
