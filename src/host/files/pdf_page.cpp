#include "host/files/pdf_page.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "host/files/image_files.h"
#include "platform/cp437.h"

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

std::string printout_pdf(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(font_mutex);
    const Font& font = unifont();
    const std::vector<PrintedSheet> sheets = lay_out_printout(bytes);

    std::string pdf;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_pdf_surface_create_for_stream(append_to_string, &pdf, kPageWidth, kPageHeight),
        cairo_surface_destroy);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "MUSTRINA");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                   "MUSTRINA " MUSTRINA_VERSION);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                          cairo_destroy);
    cairo_set_font_face(cr.get(), font.cairo);
    cairo_matrix_t matrix;
    // A Unifont glyph is half an em wide: an em two columns wide and one line high.
    cairo_matrix_init(&matrix, 2 * kCellWidth, 0, 0, kEmHeight, 0, 0);
    cairo_set_font_matrix(cr.get(), &matrix);
    cairo_font_extents_t extents;
    cairo_font_extents(cr.get(), &extents);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);

    for (const PrintedSheet& sheet : sheets) {
        for (int line = 0; line < kPrinterLines; ++line)
            show_line(cr.get(), font.face, sheet[line],
                      kMarginTop + line * kCellHeight + extents.ascent);
        cairo_show_page(cr.get());
    }
    const cairo_status_t drawn = cairo_status(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    const cairo_status_t finished = cairo_surface_status(surface.get());
    const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : finished;
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot make the PDF: ") +
                                 cairo_status_to_string(status));
    return pdf;
}

void write_printout_pdf(const std::string& path, std::string_view bytes) {
    write_output(path, printout_pdf(bytes));
}

}  // namespace mustrina
