// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "apps/atlas_sheet.h"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/cp437.h"
#include "platform/font.h"
#include "platform/screen.h"

namespace mustrina {

// Reduces screens to cells, pastes them with their labels into one sheet, and turns a picture into
// PNG bytes in memory. The scale sets the pixel format along the whole path: at 1 a pixel is one
// palette index, at other scales three RGB bytes. The reduction and the sheet make that choice
// alike, which lets cells be copied in as plain bytes. ContactSheet takes its positions from its
// own copy of the layout, and its buffer keeps its size after construction. png_bytes only reads
// the picture, but from several threads, so nothing may draw on it meanwhile.
Picture reduce_work_area(const std::uint8_t* screen, int scale) {
    // Whole cells only: at scale 3 the width is 640 / 3 = 213, so the last screen column (639) is
    // never read.
    Picture out{kScreenWidth / scale, kWorkAreaHeight / scale, scale == 1, {}};
    if (scale == 1) {
        out.pixels.assign(screen, screen + kScreenWidth * kWorkAreaHeight);
        return out;
    }
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    // Each colour's three channels 16 bits apart, so that one addition a pixel sums all three
    // (64 pixels of 255 stay below 2^16).
    std::uint64_t channels[16];
    for (int c = 0; c < 16; ++c)
        channels[c] = std::uint64_t{kPalette[c] >> 16 & 0xFF} |
                      std::uint64_t{kPalette[c] >> 8 & 0xFF} << 16 |
                      std::uint64_t{kPalette[c] & 0xFF} << 32;
    // The 16-bit fields of the sum hold up to scale 16 (256 * 255 = 65280); at 17 a field could
    // carry into the next channel.
    const int n = scale * scale;
    std::uint8_t* dst = out.pixels.data();
    for (int cy = 0; cy < out.height; ++cy) {
        for (int cx = 0; cx < out.width; ++cx) {
            std::uint64_t sum = 0;
            for (int y = cy * scale; y < (cy + 1) * scale; ++y) {
                const std::uint8_t* row = screen + y * kScreenWidth + cx * scale;
                // The mask keeps the index within the 16 entries of the table, whatever the upper
                // bits of the screen byte hold.
                for (int x = 0; x < scale; ++x) sum += channels[row[x] & 15];
            }
            // Red lies in the lowest field, so the bytes come out as R, G, B. Adding n / 2 rounds
            // to nearest: at scale 2 a sum of 510 gives (510 + 2) / 4 = 128, where plain division
            // gives 127.
            for (int ch = 0; ch < 3; ++ch)
                *dst++ = static_cast<std::uint8_t>(((sum >> (16 * ch) & 0xFFFF) + n / 2) / n);
        }
    }
    return out;
}

// Fills each line greedily and keeps the order of the items. With width 10, "X 12", "Y 7" and "H
// 30" give "X 12 Y 7" (4 + 1 + 3 = 8) and then "H 30", as 8 + 1 + 4 = 13 is too long. An item
// longer than the width gets a line of its own, uncut; put_text cuts it when drawing.
std::vector<std::string> label_lines(const std::vector<std::string>& items, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t line_chars = 0;
    // Width is counted in code points, since put_text draws one glyph for each; text that does not
    // decode counts by its bytes.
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

// The buffer gets its final size here. put_cell relies on that when several threads write at once:
// nothing reallocates, and different cells cover different bytes.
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

// The cell must be made at the sheet's scale: the bytes a pixel come from the sheet, and neither
// the size nor the index is checked. At scale 4 with 3 columns and one label line, index 4 is
// column 1 of row 1, so x0 = 8 + 168 = 176 and y0 = 8 + 124 = 132.
void ContactSheet::put_cell(int index, const Picture& cell) {
    const int bytes = picture_.indexed ? 1 : 3;
    const int x0 = layout_.cell_x(index), y0 = layout_.cell_y(index);
    for (int y = 0; y < cell.height; ++y)
        std::memcpy(
            &picture_.pixels[(static_cast<std::size_t>(y0 + y) * picture_.width + x0) * bytes],
            &cell.pixels[static_cast<std::size_t>(y) * cell.width * bytes],
            static_cast<std::size_t>(cell.width) * bytes);
}

// Draws only the set bits of each glyph, so what is already there shows through, and text put
// twice in one place overlaps. Nothing is clipped to the picture: the caller's position and
// most_chars must keep the text inside it.
void ContactSheet::put_text(int x, int y, const std::string& utf8, int colour, int most_chars) {
    std::string bytes;
    // Text that does not decode leaves the string empty, and nothing is drawn.
    if (const auto text = decode_utf8(utf8))
        for (const char32_t c : *text)
            bytes += static_cast<char>(unicode_to_cp437(c).value_or('?'));
    // Cut after the conversion, when one byte is one character; cutting the UTF-8 could split a
    // sequence.
    if (static_cast<int>(bytes.size()) > most_chars) bytes.resize(most_chars);
    const int channels = picture_.indexed ? 1 : 3;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        // Without the cast, a byte above 127 would be a negative index where char is signed.
        const std::uint8_t* glyph = kFont8x16[static_cast<unsigned char>(bytes[k])];
        for (int row = 0; row < 16; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                // The highest bit is the leftmost pixel of the glyph.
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

// Lines beyond label_lines are dropped, because the layout keeps room for no more and they would
// run into the next row of cells. At scale 4 a line holds 160 / 8 = 20 characters.
void ContactSheet::put_label(int index, const std::vector<std::string>& lines) {
    const int x = layout_.cell_x(index);
    const int y = layout_.cell_y(index) + layout_.cell_height() + kLabelGap;
    for (int n = 0; n < static_cast<int>(lines.size()) && n < layout_.label_lines; ++n)
        put_text(x, y + 16 * n, lines[n], kLabelColour, layout_.cell_width() / 8);
}

void ContactSheet::put_footer(const std::vector<std::string>& lines) {
    // The pitch already includes the gap below the labels, so the footer begins right where
    // another row of cells would.
    const int y = kSheetMargin + layout_.rows * layout_.pitch_y();
    for (int n = 0; n < static_cast<int>(lines.size()) && n < layout_.footer_lines; ++n)
        put_text(kSheetMargin, y + 16 * n, lines[n], kFooterColour,
                 (picture_.width - 2 * kSheetMargin) / 8);
}

// --- PNG in memory. The image data is one zlib stream, made in bands on several threads at once
// (each band deflated on its own and ended on a byte boundary with a sync flush, the checksums
// joined), so that a large sheet is not written by one processor while the others wait.

namespace {

// Highest byte first, as both PNG fields and the zlib checksum need it: 640 becomes 00 00 02 80.
void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
}

// The length counts the data alone, while the checksum covers the type and the data; hence start
// is taken after the length is written.
void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), out.size() - start);
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// The order of the ties (a, then b, then c) is fixed by the PNG format; another order would make
// readers decode wrong pixels. For a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and
// 6, so b is taken.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One row of an RGB picture with the filter that gives the least sum of its bytes as signed
// values (the usual choice), its type first.
void filter_rgb_row(const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
                    std::string& out) {
    static constexpr int kBpp = 3;
    std::string best, trial(n + 1, '\0');
    long best_sum = -1;
    for (int type = 0; type < 5; ++type) {
        trial[0] = static_cast<char>(type);
        long sum = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // Neighbours outside the picture count as 0, as a PNG reader assumes when it undoes
            // the filter.
            const int left = k >= kBpp ? row[k - kBpp] : 0;
            const int up = above ? above[k] : 0;
            const int corner = above && k >= kBpp ? above[k - kBpp] : 0;
            const int predicted = type == 0   ? 0
                                  : type == 1 ? left
                                  : type == 2 ? up
                                  : type == 3 ? (left + up) / 2
                                              : paeth(left, up, corner);
            // The difference wraps modulo 256: 5 with a prediction of 10 is stored as 251, and the
            // sum below counts it as 5.
            const auto byte = static_cast<std::uint8_t>(row[k] - predicted);
            trial[k + 1] = static_cast<char>(byte);
            sum += byte < 128 ? byte : 256 - byte;
        }
        // The strict comparison keeps the lower filter type on a tie, so the same row gives the
        // same bytes.
        if (best_sum < 0 || sum < best_sum) {
            best_sum = sum;
            best = trial;
        }
    }
    out += best;
}

// The filtered rows first..last of the picture.
std::string filtered_rows(const Picture& p, int first, int last) {
    std::string out;
    const std::size_t row_bytes = p.indexed ? static_cast<std::size_t>(p.width + 1) / 2
                                            : static_cast<std::size_t>(p.width) * 3;
    out.reserve((row_bytes + 1) * (last - first));
    for (int y = first; y < last; ++y) {
        if (p.indexed) {
            // Four bits a pixel, unfiltered: the screen's pictures compress best so.
            const std::uint8_t* src = p.pixels.data() + static_cast<std::size_t>(y) * p.width;
            out += '\0';
            for (int x = 0; x < p.width; x += 2) {
                // With an odd width the last byte has no second pixel and its low half is 0; the
                // left pixel goes into the high half, so 3 and 10 pack to 0x3A.
                const int lo = x + 1 < p.width ? (src[x + 1] & 15) : 0;
                out += static_cast<char>((src[x] & 15) << 4 | lo);
            }
            continue;
        }
        const std::uint8_t* row = p.pixels.data() + static_cast<std::size_t>(y) * row_bytes;
        // The row above is read from the picture even at the start of a band, since filters work
        // on unfiltered bytes. Only row 0 has none.
        filter_rgb_row(row, y > 0 ? row - row_bytes : nullptr, row_bytes, out);
    }
    return out;
}

// What joining needs from each band: adler covers the bytes before compression and length is their
// count, not the size of deflated.
struct Band {
    std::string deflated;
    uLong adler = 1;
    uLong length = 0;
};

Band deflate_band(const Picture& p, int first, int last, bool final) {
    const std::string raw = filtered_rows(p, first, last);
    Band band;
    band.adler =
        adler32(1, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
    band.length = raw.size();
    z_stream z{};
    // Raw deflate: the zlib header and checksum are written once, around all the bands.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot make the PNG picture: out of memory");
    // The whole band goes through one deflate call, so the output must have room for everything;
    // the extra 16 bytes leave space for the marker of the sync flush.
    band.deflated.resize(deflateBound(&z, raw.size()) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    z.avail_out = static_cast<uInt>(band.deflated.size());
    const int rc = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
    band.deflated.resize(band.deflated.size() - z.avail_out);
    // Freed before the result is checked, so that the throw below does not leak zlib's state.
    deflateEnd(&z);
    if (rc != (final ? Z_STREAM_END : Z_OK))
        throw std::runtime_error("cannot make the PNG picture: the compression failed");
    return band;
}

}  // namespace

std::string png_bytes(const Picture& p, const std::vector<PngText>& texts, unsigned threads) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(p.width));
    put_u32(header, static_cast<std::uint32_t>(p.height));
    // Explicit lengths, because the strings contain zero bytes that would otherwise end them.
    header += p.indexed ? std::string("\x04\x03\0\0\0", 5) : std::string("\x08\x02\0\0\0", 5);
    put_chunk(out, "IHDR", header);
    if (p.indexed) {
        std::string palette;
        for (const std::uint32_t c : kPalette)
            for (int shift = 16; shift >= 0; shift -= 8)
                palette += static_cast<char>(c >> shift & 0xFF);
        put_chunk(out, "PLTE", palette);
    }
    for (const PngText& t : texts) {
        if (t.utf8)
            put_chunk(out, "iTXt", t.keyword + std::string("\0\0\0\0\0", 5) + t.text);
        else
            put_chunk(out, "tEXt", t.keyword + std::string(1, '\0') + t.text);
    }
    // Bands of 128 rows whatever the number of threads, so that the file is the same however
    // many processors make it.
    constexpr int kBandRows = 128;
    // At least one band, so that even a picture without rows gets a finished stream. 480 rows give
    // (480 + 127) / 128 = 4 bands, the last of 96 rows.
    const int bands = std::max(1, (p.height + kBandRows - 1) / kBandRows);
    // Sized before any thread starts; each band number is handed out once, so the elements need no
    // lock.
    std::vector<Band> done(bands);
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto work = [&] {
        for (int b; (b = next.fetch_add(1)) < bands;) {
            try {
                done[b] = deflate_band(p, b * kBandRows, std::min(p.height, (b + 1) * kBandRows),
                                       b == bands - 1);
            } catch (...) {
                // An exception that left a worker thread would end the process, so it is kept for
                // the calling thread. The other bands still run, and the last failure stored is
                // the one thrown.
                std::lock_guard lock(failure_mutex);
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> workers;
    // The calling thread works too, so one thread fewer is started; with threads at 0 or 1 it does
    // everything alone.
    for (unsigned t = 1; t < std::min<unsigned>(threads, bands); ++t) workers.emplace_back(work);
    work();
    // Joined before failure and done are read, and before a rethrow could destroy threads still
    // running.
    for (std::thread& t : workers) t.join();
    if (failure) std::rethrow_exception(failure);
    std::string data("\x78\x9c", 2);
    uLong adler = 1;
    // Bands are joined in picture order, not in the order they finished, and so are their
    // checksums.
    for (const Band& band : done) {
        data += band.deflated;
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
    }
    put_u32(data, static_cast<std::uint32_t>(adler));
    put_chunk(out, "IDAT", data);
    put_chunk(out, "IEND", "");
    return out;
}

}  // namespace mustrina
