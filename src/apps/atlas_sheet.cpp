#include "apps/atlas_sheet.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/font.h"
#include "platform/screen.h"

namespace mustrina {

Picture reduce_work_area(const std::uint8_t* screen, int scale) {
    Picture out{kScreenWidth / scale, kWorkAreaHeight / scale, scale == 1, {}};
    if (scale == 1) {
        out.pixels.assign(screen, screen + kScreenWidth * kWorkAreaHeight);
        return out;
    }
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const int n = scale * scale;
    std::uint8_t* dst = out.pixels.data();
    for (int cy = 0; cy < out.height; ++cy) {
        for (int cx = 0; cx < out.width; ++cx) {
            // How many pixels of each colour the square holds, then the mean of their colours.
            int count[16] = {};
            for (int y = cy * scale; y < (cy + 1) * scale; ++y) {
                const std::uint8_t* row = screen + y * kScreenWidth + cx * scale;
                for (int x = 0; x < scale; ++x) ++count[row[x] & 15];
            }
            int sum[3] = {};
            for (int c = 0; c < 16; ++c) {
                for (int ch = 0; ch < 3; ++ch)
                    sum[ch] += count[c] * static_cast<int>(kPalette[c] >> (16 - 8 * ch) & 0xFF);
            }
            for (int ch = 0; ch < 3; ++ch)
                *dst++ = static_cast<std::uint8_t>((sum[ch] + n / 2) / n);
        }
    }
    return out;
}

std::vector<std::string> label_lines(const std::vector<std::string>& items, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t line_chars = 0;
    const auto chars = [](const std::string& utf8) {
        const auto text = decode_utf8(utf8);
        return text ? text->size() : utf8.size();
    };
    for (const std::string& item : items) {
        const std::size_t n = chars(item);
        if (!line.empty() && line_chars + 1 + n <= static_cast<std::size_t>(width)) {
            line += " " + item;
            line_chars += 1 + n;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line = item;
        line_chars = n;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

ContactSheet::ContactSheet(const SheetLayout& layout) : layout_(layout) {
    picture_.width = layout.width();
    picture_.height = layout.height();
    picture_.indexed = layout.scale == 1;
    const std::size_t pixels = static_cast<std::size_t>(picture_.width) * picture_.height;
    if (picture_.indexed) {
        picture_.pixels.assign(pixels, kSheetBackground);
        return;
    }
    picture_.pixels.resize(pixels * 3);
    for (std::size_t p = 0; p < pixels; ++p)
        for (int ch = 0; ch < 3; ++ch)
            picture_.pixels[p * 3 + ch] =
                static_cast<std::uint8_t>(kPalette[kSheetBackground] >> (16 - 8 * ch));
}

void ContactSheet::put_cell(int index, const Picture& cell) {
    const int bytes = picture_.indexed ? 1 : 3;
    const int x0 = layout_.cell_x(index), y0 = layout_.cell_y(index);
    for (int y = 0; y < cell.height; ++y)
        std::memcpy(
            &picture_.pixels[(static_cast<std::size_t>(y0 + y) * picture_.width + x0) * bytes],
            &cell.pixels[static_cast<std::size_t>(y) * cell.width * bytes],
            static_cast<std::size_t>(cell.width) * bytes);
}

void ContactSheet::put_text(int x, int y, const std::string& utf8, int colour, int most_chars) {
    std::string bytes;
    if (const auto text = decode_utf8(utf8))
        for (const char32_t c : *text)
            bytes += static_cast<char>(unicode_to_cp437(c).value_or('?'));
    if (static_cast<int>(bytes.size()) > most_chars) bytes.resize(most_chars);
    const int channels = picture_.indexed ? 1 : 3;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const std::uint8_t* glyph = kFont8x16[static_cast<unsigned char>(bytes[k])];
        for (int row = 0; row < 16; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!(glyph[row] & (0x80 >> bit))) continue;
                const std::size_t p =
                    static_cast<std::size_t>(y + row) * picture_.width + x + 8 * k + bit;
                if (picture_.indexed) {
                    picture_.pixels[p] = static_cast<std::uint8_t>(colour);
                    continue;
                }
                for (int ch = 0; ch < channels; ++ch)
                    picture_.pixels[p * 3 + ch] =
                        static_cast<std::uint8_t>(kPalette[colour] >> (16 - 8 * ch));
            }
        }
    }
}

void ContactSheet::put_label(int index, const std::vector<std::string>& lines) {
    const int x = layout_.cell_x(index);
    const int y = layout_.cell_y(index) + layout_.cell_height() + kLabelGap;
    for (int n = 0; n < static_cast<int>(lines.size()) && n < layout_.label_lines; ++n)
        put_text(x, y + 16 * n, lines[n], kLabelColour, layout_.cell_width() / 8);
}

void ContactSheet::put_footer(const std::vector<std::string>& lines) {
    const int y = kSheetMargin + layout_.rows * layout_.pitch_y();
    for (int n = 0; n < static_cast<int>(lines.size()) && n < layout_.footer_lines; ++n)
        put_text(kSheetMargin, y + 16 * n, lines[n], kFooterColour,
                 (picture_.width - 2 * kSheetMargin) / 8);
}

// --- PNG in memory. libpng reports an error by a long jump back to the setjmp in encode();
// nothing that lives in that function has a destructor, so the jump skips none.

namespace {

struct PngSink {
    std::string bytes;
    char message[128] = {};
};

void sink_write(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngSink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<char*>(data), length);
}

void sink_flush(png_structp) {}

void sink_fail(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void sink_warning(png_structp, png_const_charp) {}

bool encode(const Picture& p, png_textp texts, int text_count, png_bytep row, PngSink* sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, sink_fail, sink_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, sink_write, sink_flush);
    png_set_IHDR(png, info, p.width, p.height, p.indexed ? 4 : 8,
                 p.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (p.indexed) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i) {
            palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
            palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
            palette[i].blue = static_cast<png_byte>(kPalette[i]);
        }
        png_set_PLTE(png, info, palette, 16);
    }
    if (text_count > 0) png_set_text(png, info, texts, text_count);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y) {
        if (p.indexed) {
            const std::uint8_t* src = p.pixels.data() + static_cast<std::size_t>(y) * p.width;
            for (int x = 0; x < p.width; x += 2) {
                const int lo = x + 1 < p.width ? (src[x + 1] & 15) : 0;
                row[x / 2] = static_cast<png_byte>((src[x] & 15) << 4 | lo);
            }
            png_write_row(png, row);
        } else {
            png_write_row(png, const_cast<png_bytep>(p.pixels.data() +
                                                     static_cast<std::size_t>(y) * p.width * 3));
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string png_bytes(const Picture& picture, const std::vector<PngText>& texts) {
    std::vector<png_byte> row(static_cast<std::size_t>((picture.width + 1) / 2));
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        png_text& c = chunks[i];
        c.compression = texts[i].utf8 ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        c.key = const_cast<char*>(texts[i].keyword.c_str());
        c.text = const_cast<char*>(texts[i].text.c_str());
        c.text_length = texts[i].utf8 ? 0 : std::strlen(c.text);
        c.itxt_length = texts[i].utf8 ? std::strlen(c.text) : 0;
        c.lang = nullptr;
        c.lang_key = nullptr;
    }
    PngSink sink;
    if (!encode(picture, chunks.data(), static_cast<int>(chunks.size()), row.data(), &sink))
        throw std::runtime_error(std::string("cannot make the PNG picture: ") +
                                 (sink.message[0] ? sink.message : "out of memory"));
    return std::move(sink.bytes);
}

}  // namespace mustrina
