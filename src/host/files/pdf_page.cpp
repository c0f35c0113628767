// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/pdf_page.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "host/files/image_files.h"
#include "platform/cp437.h"
#include "platform/screen.h"

namespace mustrina {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPageWidth = 210 * kPointsPerMm;  // A4 portrait
constexpr double kPageHeight = 297 * kPointsPerMm;
// The lines keep the printer's proportion of 10 characters to 6 lines an inch. Unifont's glyphs
// fill their whole em, so with an em as tall as a line the box-drawing characters join from line to
// line, as they do on the printer. The form sits in the middle of the sheet.
constexpr double kCellWidth = kPrintoutColumnPitch;
constexpr double kCellHeight = kCellWidth * 10 / 6;
// Text extractors count the blank lines between two lines as the distance of their baselines in
// ems, rounded down; an em a thousandth shorter than the line keeps that count whole, and leaves a
// gap between the lines far below a printer's dot.
constexpr double kEmHeight = kCellHeight * 0.999;
constexpr double kMarginLeft = (kPageWidth - kPrinterColumns * kCellWidth) / 2;
constexpr double kMarginTop = (kPageHeight - kPrinterLines * kCellHeight) / 2;

bool is_blank(unsigned char byte) { return byte == ' ' || byte == 0 || byte == 255; }

class Sheets {
public:
    void feed(unsigned char byte) {
        switch (byte) {
            case 0:
                return;
            case '\r':
                column_ = 0;
                return;
            case '\n':
                next_line();
                return;
            case '\f':
                // A sheet that the lines ran onto is the one this form feed would have begun.
                if (!(overflowed_ && !has_glyph_)) end_sheet();
                overflowed_ = false;
                return;
            default:
                put(byte);
        }
    }

    std::vector<PrintedSheet> finish() {
        if (has_glyph_ || sheets_.empty()) end_sheet();
        return std::move(sheets_);
    }

private:
    void put(unsigned char byte) {
        if (column_ == kPrinterColumns) next_line();
        if (!is_blank(byte)) {
            current_[line_][column_] = static_cast<char>(byte);
            has_glyph_ = true;
            overflowed_ = false;
        }
        ++column_;
    }
    void next_line() {
        column_ = 0;
        if (++line_ < kPrinterLines) return;
        end_sheet();
        overflowed_ = true;
    }
    void end_sheet() {
        sheets_.push_back(std::move(current_));
        current_ = blank();
        line_ = column_ = 0;
        has_glyph_ = false;
    }
    static PrintedSheet blank() {
        return PrintedSheet(kPrinterLines, std::string(kPrinterColumns, ' '));
    }

    std::vector<PrintedSheet> sheets_;
    PrintedSheet current_ = blank();
    int line_ = 0, column_ = 0;
    bool has_glyph_ = false;
    bool overflowed_ = false;  // this sheet was begun by the lines running off the last one
};

// Unifont is large (57,000 glyphs); it is opened once and kept for the rest of the run. A FreeType
// face serves one thread at a time: the pages are made under this lock.
std::mutex font_mutex;

struct Font {
    FT_Face face = nullptr;
    cairo_font_face_t* cairo = nullptr;
};

const Font& unifont() {
    static FT_Library library = nullptr;
    static Font font;
    if (font.cairo) return font;
    const char* path = printout_font_file();
    if (::access(path, R_OK) != 0)
        throw std::runtime_error(std::string("GNU Unifont not found at ") + path +
                                 ": apt-get install fonts-unifont");
    if (!library && FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("cannot start FreeType");
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0)
        throw std::runtime_error(std::string("cannot load the font ") + path);
    cairo_font_face_t* cairo = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairo);
        FT_Done_Face(face);
        throw std::runtime_error(std::string("cannot load the font ") + path);
    }
    font = {face, cairo};
    return font;
}

// One line: every column up to the last glyph, blanks included, at its own place and with its
// character, so that a text extractor gets back exactly the characters and their columns.
void show_line(cairo_t* cr, FT_Face face, const std::string& line, double baseline) {
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    const std::size_t last = line.find_last_not_of(' ');
    if (last == std::string::npos) return;
    for (int col = 0; col <= static_cast<int>(last); ++col) {
        const auto byte = static_cast<unsigned char>(line[col]);
        const char32_t c = cp437_to_unicode(byte);
        const std::size_t before = utf8.size();
        append_utf8(utf8, c);
        glyphs.push_back({FT_Get_Char_Index(face, c), kMarginLeft + col * kCellWidth, baseline});
        clusters.push_back({static_cast<int>(utf8.size() - before), 1});
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

const char* printout_font_file() { return MUSTRINA_UNIFONT_OTF; }

std::vector<PrintedSheet> lay_out_printout(std::string_view bytes) {
    Sheets sheets;
    for (unsigned char byte : bytes) sheets.feed(byte);
    return sheets.finish();
}

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A PDF document streamed into `pdf`, with the program's title and creator.
SurfacePtr pdf_document(std::string& pdf, double width, double height) {
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(append_to_string, &pdf, width, height),
                       cairo_surface_destroy);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "MUSTRINA");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                   "MUSTRINA " MUSTRINA_VERSION);
    return surface;
}

// Unifont set with an em `em_height` high and glyphs `cell_width` wide (half an em each way).
void set_unifont(cairo_t* cr, const Font& font, double cell_width, double em_height) {
    cairo_set_font_face(cr, font.cairo);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, 2 * cell_width, 0, 0, em_height, 0, 0);
    cairo_set_font_matrix(cr, &matrix);
}

// Ends the document; throws with cairo's reason when anything in it failed.
void finish_document(ContextPtr& cr, SurfacePtr& surface) {
    const cairo_status_t drawn = cairo_status(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    const cairo_status_t finished = cairo_surface_status(surface.get());
    const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : finished;
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot make the PDF: ") +
                                 cairo_status_to_string(status));
}

}  // namespace

std::string printout_pdf(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(font_mutex);
    const Font& font = unifont();
    const std::vector<PrintedSheet> sheets = lay_out_printout(bytes);

    std::string pdf;
    SurfacePtr surface = pdf_document(pdf, kPageWidth, kPageHeight);
    ContextPtr cr(cairo_create(surface.get()), cairo_destroy);
    set_unifont(cr.get(), font, kCellWidth, kEmHeight);
    cairo_font_extents_t extents;
    cairo_font_extents(cr.get(), &extents);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);

    for (const PrintedSheet& sheet : sheets) {
        for (int line = 0; line < kPrinterLines; ++line)
            show_line(cr.get(), font.face, sheet[line],
                      kMarginTop + line * kCellHeight + extents.ascent);
        cairo_show_page(cr.get());
    }
    finish_document(cr, surface);
    return pdf;
}

void write_printout_pdf(const std::string& path, std::string_view bytes) {
    write_output(path, printout_pdf(bytes));
}

// --- Posters.

const char* const kPaperNames = "A4|A3|A2|Letter|Legal";

std::optional<PaperSize> paper_by_name(std::string_view name) {
    static const std::pair<std::string_view, PaperSize> papers[] = {
        {"A4", {210, 297}},        {"A3", {297, 420}},
        {"A2", {420, 594}},        {"Letter", {215.9, 279.4}},  // 8.5 x 11 inches
        {"Legal", {215.9, 355.6}},                              // 8.5 x 14 inches
    };
    for (const auto& [known, size] : papers)
        if (name == known) return size;
    return std::nullopt;
}

namespace {

// Columns a character takes: Unifont's wide glyphs (CJK, some symbols such as U+2400) are a whole
// em, two columns; the others half an em.
int columns_of(FT_Face face, char32_t c) {
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE) != 0) return 1;
    return face->glyph->metrics.horiAdvance * 4 > face->units_per_EM * 3 ? 2 : 1;
}

struct CaptionLine {
    std::u32string text;
    std::vector<int> columns;  // of each character
    int width = 0;             // in columns
};

// The words of `text` (UTF-8) in lines of at most `columns` columns, broken at blanks; a word
// longer than a line is broken where the line ends.
std::vector<CaptionLine> wrap(FT_Face face, const std::string& text, int columns) {
    const std::u32string all = decode_utf8(text).value_or(U"?");
    std::vector<CaptionLine> lines(1);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(U' ', start);
        if (end == std::u32string::npos) end = all.size();
        CaptionLine word;
        for (std::size_t i = start; i < end; ++i) {
            word.text += all[i];
            word.columns.push_back(columns_of(face, all[i]));
            word.width += word.columns.back();
        }
        start = end + 1;
        CaptionLine& line = lines.back();
        if (!line.text.empty() && line.width + 1 + word.width > columns) lines.emplace_back();
        for (std::size_t i = 0; i < word.text.size(); ++i) {
            CaptionLine& current = lines.back();
            if (i == 0 && !current.text.empty()) {
                current.text += U' ';
                current.columns.push_back(1);
                current.width += 1;
            }
            if (current.width + word.columns[i] > columns && !current.text.empty())
                lines.emplace_back();
            lines.back().text += word.text[i];
            lines.back().columns.push_back(word.columns[i]);
            lines.back().width += word.columns[i];
        }
    }
    return lines;
}

// One caption line at a fixed pitch, each character with its own place and cluster.
void show_caption_line(cairo_t* cr, FT_Face face, const CaptionLine& line, double left,
                       double pitch, double baseline) {
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    int column = 0;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        const std::size_t before = utf8.size();
        append_utf8(utf8, line.text[i]);
        glyphs.push_back({FT_Get_Char_Index(face, line.text[i]), left + column * pitch, baseline});
        clusters.push_back({static_cast<int>(utf8.size() - before), 1});
        column += line.columns[i];
    }
    if (glyphs.empty()) return;
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
}

// The picture in the screen's colours, pixel for pixel.
SurfacePtr picture_surface(const std::uint8_t* pixels, int width, int height) {
    SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                     cairo_surface_destroy);
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot make the PDF: out of memory");
    cairo_surface_flush(image.get());
    unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            row[x] = kPalette[pixels[static_cast<std::size_t>(y) * width + x] & 15];
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

}  // namespace

std::string poster_pdf(const std::uint8_t* pixels, int width, int height, PaperSize paper,
                       bool landscape, const std::vector<std::string>& caption) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("poster_pdf: an empty picture");
    double page_w = paper.width_mm * kPointsPerMm, page_h = paper.height_mm * kPointsPerMm;
    if (landscape) std::swap(page_w, page_h);
    // Margins and type grow with the paper, so a poster looks the same on A4 and on A2.
    const double short_side = std::min(page_w, page_h);
    const double margin = short_side / 16;
    const double em = short_side / 50;  // Unifont's glyphs are half an em wide
    const double pitch = em / 2, line_height = em * 1.25;
    const double room_w = page_w - 2 * margin, room_h = page_h - 2 * margin;

    std::lock_guard<std::mutex> lock(font_mutex);
    const Font& font = unifont();
    // The caption is wrapped to the picture's width, and the picture leaves room for the
    // caption: a few rounds settle both (the lines only grow as the picture narrows).
    double scale = room_w / width, caption_h = 0;
    std::vector<CaptionLine> lines;
    for (int round = 0; round < 4; ++round) {
        const int columns = static_cast<int>(std::max(2.0, std::floor(width * scale / pitch)));
        lines.clear();
        for (const std::string& text : caption)
            for (CaptionLine& line : wrap(font.face, text, columns))
                lines.push_back(std::move(line));
        caption_h = em + lines.size() * line_height;
        scale = std::min(room_w / width, (room_h - caption_h) / height);
        if (scale <= 0) throw std::runtime_error("cannot make the PDF: the caption fills the page");
    }
    const double image_w = width * scale, image_h = height * scale;
    // The picture and its caption in the middle of the page.
    const double left = (page_w - image_w) / 2;
    const double top = std::max(margin, (page_h - image_h - caption_h) / 2);

    std::string pdf;
    SurfacePtr surface = pdf_document(pdf, page_w, page_h);
    SurfacePtr image = picture_surface(pixels, width, height);
    ContextPtr cr(cairo_create(surface.get()), cairo_destroy);

    cairo_save(cr.get());
    cairo_translate(cr.get(), left, top);
    cairo_scale(cr.get(), scale, scale);
    cairo_set_source_surface(cr.get(), image.get(), 0, 0);
    // Nearest-neighbour: cairo then marks the image /Interpolate false, which viewers obey.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr.get(), 0, 0, width, height);
    cairo_fill(cr.get());
    cairo_restore(cr.get());

    set_unifont(cr.get(), font, pitch, em);
    cairo_font_extents_t extents;
    cairo_font_extents(cr.get(), &extents);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    const double first = top + image_h + em + extents.ascent;
    for (std::size_t i = 0; i < lines.size(); ++i)
        show_caption_line(cr.get(), font.face, lines[i], left, pitch, first + i * line_height);
    cairo_show_page(cr.get());
    finish_document(cr, surface);
    return pdf;
}

}  // namespace mustrina
