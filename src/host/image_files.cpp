/*
 * Writes pictures and other data to files so that a regular target is replaced only once the new
 * contents are complete. The three public writers each hand a callback to one shared routine,
 * which opens the file, lets the callback fill it, checks that the data was flushed and closed,
 * and renames it into place. A callback reports failure by returning false, and the routine turns
 * that into a std::runtime_error naming the target.
 */
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/image_files.h"
#include "platform/screen.h"

namespace mustrina {

namespace {

// The name stays in the target's own folder, so the rename does not have to cross file systems;
// the process id keeps concurrent processes apart.
std::string temp_name_for(const std::string& path) {
    return path + ".tmp-" + std::to_string(::getpid());
}

[[noreturn]] void io_error(const std::string& path, int err) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(err));
}

// Writes through `fill` into a temporary file next to `path`, then renames it into place. A
// target that exists and is not a regular file (a device, a pipe) is written in place: renaming
// over it would replace the device itself.
template <class Fill>
void write_via_temp(const std::string& path, Fill fill) {
    struct stat st;
    const bool in_place = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    const std::string temp = in_place ? path : temp_name_for(path);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) io_error(path, errno);
    bool ok = false;
    int err = 0;
    try {
        ok = fill(f);
        // Saved at once, because the later flush, close and remove calls can change errno.
        err = errno;
    } catch (...) {
        std::fclose(f);
        if (!in_place) std::remove(temp.c_str());
        throw;
    }
    // Buffered bytes may reach the disk only here, so a full disk can show up after `fill` has
    // reported success.
    if (std::fflush(f) != 0 || std::ferror(f)) {
        ok = false;
        err = errno;
    }
    // The file is closed in any case, but a failure here counts only if nothing failed earlier, so
    // that the first error is the one reported.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (!in_place) std::remove(temp.c_str());
        // EIO stands in when the failure left no errno, so the message still gives a reason.
        io_error(path, err ? err : EIO);
    }
    if (in_place) return;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        std::remove(temp.c_str());
        io_error(path, err);
    }
}

}  // namespace

void write_png(const std::string& path, const std::uint8_t* pixels, int width, int height) {
    write_via_temp(path, [&](std::FILE* f) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) return false;
        png_infop info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            return false;
        }
        // libpng reports errors by jumping back to this point; returning false then lets
        // write_via_temp remove the temporary file and throw.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[16];
        for (int i = 0; i < 16; ++i) {
            // A palette entry holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the
            // casts drop the higher bits.
            palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
            palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
            palette[i].blue = static_cast<png_byte>(kPalette[i]);
        }
        png_set_PLTE(png, info, palette, 16);
        png_write_info(png, info);
        // Two pixels share a byte, rounded up: a width of 5 needs 3 bytes.
        std::vector<png_byte> row(static_cast<std::size_t>((width + 1) / 2));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* src = pixels + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; x += 2) {
                const int hi = src[x] & 15;
                // The left pixel takes the high four bits, so colours 3 and 10 give 0x3A. In a row
                // of odd width the last low half is 0, and nothing is read beyond the row.
                const int lo = x + 1 < width ? (src[x + 1] & 15) : 0;
                row[x / 2] = static_cast<png_byte>(hi << 4 | lo);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return true;
    });
}

void write_raw(const std::string& path, const std::uint8_t* pixels, int width, int height) {
    // The cast comes before the multiplication, so the product is computed in size_t and not in
    // int.
    const std::size_t size = static_cast<std::size_t>(width) * height;
    write_via_temp(path, [&](std::FILE* f) { return std::fwrite(pixels, 1, size, f) == size; });
}

void write_file_atomically(const std::string& path, const std::string& contents) {
    write_via_temp(path, [&](std::FILE* f) {
        // Empty contents count as success, since 0 bytes written equals 0 asked for, and leave an
        // empty file.
        return std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    });
}

}  // namespace mustrina
