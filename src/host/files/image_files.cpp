// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/image_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/files/output_file.h"
#include "platform/cp437.h"
#include "platform/screen.h"

namespace mustrina {

namespace {

// --- PNG. libpng reports an error by a long jump back to the setjmp in write_indexed_png.
// Nothing that lives in that function or in the callbacks has a destructor, so the jump skips
// none: the caller owns the row buffer, the text chunks and the error text.

struct PngError {
    int saved_errno = 0;
    char message[128] = {};
};

void png_fail(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    error->saved_errno = errno;
    std::snprintf(error->message, sizeof error->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

// An indexed PNG of bit depth 4 with the screen's 16 colours.
bool write_indexed_png(std::FILE* f, const std::uint8_t* pixels, int width, int height,
                       png_bytep row, png_textp texts, int text_count, int dots_per_inch,
                       PngError* error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_fail, png_ignore_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        errno = error->saved_errno;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
        palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(kPalette[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    if (dots_per_inch > 0) {
        const auto per_metre = static_cast<png_uint_32>(dots_per_inch / 0.0254 + 0.5);
        png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    }
    // Before the image data, so that a reader finds them without decoding the picture.
    if (text_count > 0) png_set_text(png, info, texts, text_count);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; x += 2) {
            const int hi = src[x] & 15;
            const int lo = x + 1 < width ? (src[x + 1] & 15) : 0;
            row[x / 2] = static_cast<png_byte>(hi << 4 | lo);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

namespace {

// libpng's text chunks for `texts`; they point into `texts`, which must outlive them.
std::vector<png_text> png_chunks(const std::vector<PngText>& texts) {
    // libpng copies the chunks' strings in png_set_text and writes nothing into them.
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
    return chunks;
}

}  // namespace

void write_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
               const std::vector<PngText>& texts) {
    OutputFile out(path);
    write_png(out, pixels, width, height, texts);
}

std::string write_png(OutputFile& out, const std::uint8_t* pixels, int width, int height,
                      const std::vector<PngText>& texts) {
    std::vector<png_byte> row(static_cast<std::size_t>((width + 1) / 2));
    std::vector<png_text> chunks = png_chunks(texts);
    PngError error;
    if (write_indexed_png(out.stream(), pixels, width, height, row.data(), chunks.data(),
                          static_cast<int>(chunks.size()), 0, &error))
        return out.commit();
    // A failed write says why through errno; anything else through libpng's own words.
    // The caller's OutputFile, not committed, leaves nothing behind.
    const int err = errno;
    throw OutputError("cannot write " + out.name() + ": " +
                          (err == 0 ? std::string(error.message) : std::strerror(err)),
                      err);
}

std::string png_bytes(const std::uint8_t* pixels, int width, int height,
                      const std::vector<PngText>& texts, int dots_per_inch) {
    std::vector<png_byte> row(static_cast<std::size_t>((width + 1) / 2));
    std::vector<png_text> chunks = png_chunks(texts);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* f = ::open_memstream(&buffer, &size);
    if (!f) throw std::runtime_error("cannot make the PNG: out of memory");
    PngError error;
    const bool written = write_indexed_png(f, pixels, width, height, row.data(), chunks.data(),
                                           static_cast<int>(chunks.size()), dots_per_inch, &error);
    const bool closed = std::fclose(f) == 0;
    std::string out(buffer ? buffer : "", buffer ? size : 0);
    std::free(buffer);
    if (!written || !closed)
        throw std::runtime_error(std::string("cannot make the PNG: ") +
                                 (error.message[0] ? error.message : "out of memory"));
    return out;
}

// --- Reading a PNG's text. Only the chunks are walked (length, type, data, CRC): the text is found
// wherever it stands without decoding the picture, and no long jump is involved.

namespace {

constexpr std::size_t kMaxPngText = 1 << 20;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

[[noreturn]] void read_error(const std::string& path, const std::string& why) {
    throw PngReadError("cannot read " + path + ": " + why);
}

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A zlib stream inflated, at most kMaxPngText bytes of it; nullopt when it is not valid or longer.
std::optional<std::string> inflate_text(std::string_view data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out;
    char buf[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        if (out.size() > kMaxPngText) rc = Z_MEM_ERROR;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream is cut short
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

// The text of one tEXt, zTXt or iTXt chunk if its keyword is `keyword`.
std::optional<std::string> chunk_text(const std::string& path, std::string_view type,
                                      std::string_view data, const std::string& keyword) {
    const std::size_t nul = data.find('\0');
    if (nul == std::string_view::npos || data.substr(0, nul) != keyword) return std::nullopt;
    std::string_view rest = data.substr(nul + 1);
    if (type == "tEXt") return latin1_to_utf8(rest);
    if (type == "zTXt") {
        if (rest.empty() || rest[0] != 0)
            read_error(path, "a text chunk of an unknown compression");
        const auto text = inflate_text(rest.substr(1));
        if (!text) read_error(path, "a compressed text chunk that does not inflate");
        return latin1_to_utf8(*text);
    }
    // iTXt: compression flag and method, language tag, translated keyword, then the text.
    if (rest.size() < 2) read_error(path, "a text chunk cut short");
    const bool compressed = rest[0] != 0;
    if (compressed && rest[1] != 0) read_error(path, "a text chunk of an unknown compression");
    rest.remove_prefix(2);
    for (int field = 0; field < 2; ++field) {
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) read_error(path, "a text chunk cut short");
        rest.remove_prefix(end + 1);
    }
    if (!compressed) return std::string(rest);
    const auto text = inflate_text(rest);
    if (!text) read_error(path, "a compressed text chunk that does not inflate");
    return *text;
}

// Passes over `length` bytes. A pipe cannot seek, so what cannot be skipped is read and dropped.
bool skip(std::FILE* f, std::uint64_t length) {
    if (std::fseek(f, static_cast<long>(length), SEEK_CUR) == 0) return true;
    char buf[16384];
    while (length > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof buf));
        if (std::fread(buf, 1, want, f) != want) return false;
        length -= want;
    }
    return true;
}

}  // namespace

std::optional<std::string> read_png_text(const std::string& path, const std::string& keyword) {
    // "-" is standard input, left open.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        path == "-" ? stdin : std::fopen(path.c_str(), "rb"),
        path == "-" ? [](std::FILE*) { return 0; } : std::fclose);
    if (!f) read_error(path, std::strerror(errno));
    unsigned char head[8];
    const std::size_t got = std::fread(head, 1, sizeof head, f.get());
    if (std::ferror(f.get())) read_error(path, std::strerror(errno ? errno : EIO));
    if (got != sizeof head || std::memcmp(head, kPngSignature, sizeof head) != 0)
        read_error(path, "not a PNG picture");
    std::string data;
    for (;;) {
        if (std::fread(head, 1, 8, f.get()) != 8) read_error(path, "the picture is cut short");
        const std::uint32_t length = big_endian(head);
        if (length > 0x7FFFFFFFu) read_error(path, "not a PNG picture");
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
        if (type == "IEND") return std::nullopt;
        if (!text || length > kMaxPngText) {
            // The CRC of a chunk that is not read is not checked.
            if (!skip(f.get(), std::uint64_t{length} + 4))
                read_error(path, "the picture is cut short");
            continue;
        }
        data.resize(length + 4);
        if (std::fread(data.data(), 1, data.size(), f.get()) != data.size())
            read_error(path, "the picture is cut short");
        uLong crc = crc32(0, head + 4, 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), length);
        if (crc != big_endian(reinterpret_cast<const unsigned char*>(data.data()) + length))
            read_error(path, "a damaged " + type + " chunk (its CRC does not match)");
        auto found = chunk_text(path, type, std::string_view(data).substr(0, length), keyword);
        if (found) return found;
    }
}

void write_raw(const std::string& path, const std::uint8_t* pixels, int width, int height) {
    OutputFile out(path);
    out.write({reinterpret_cast<const char*>(pixels), static_cast<std::size_t>(width) * height});
    out.commit();
}

}  // namespace mustrina
