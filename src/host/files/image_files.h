// Screen images as files: an indexed PNG with the 16-colour palette and text chunks of its own,
// or the raw colour indices (307,200 bytes, row by row); and a PNG's text read back. A file is
// written as a new file of its own beside the target and renamed into place, so a failed write
// never leaves a partial file under the target name.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mustrina {

// A text chunk of a PNG, written before the image data. `utf8` gives an iTXt chunk (the text in
// UTF-8, uncompressed, no language); otherwise a tEXt chunk, whose text is Latin-1: keep it ASCII.
// The keyword is 1..79 printable Latin-1 characters; neither holds a NUL.
struct PngText {
    std::string keyword;
    std::string text;
    bool utf8 = false;
};

// Throw std::runtime_error with a one-line message that names the file on failure. A target that
// is not a regular file (a device, a pipe) is written in place, never replaced. Without texts the
// file is the bare picture: IHDR, PLTE, IDAT, IEND.
void write_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
               const std::vector<PngText>& texts = {});

// The file cannot be read, or is not a PNG that libpng reads whole.
struct PngReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The text of the first tEXt, zTXt or iTXt chunk with this keyword, wherever it stands (before
// or after the image data; compressed ones inflated), or nullopt when the picture has none. A
// Latin-1 text (tEXt, zTXt) is returned as UTF-8; chunks of more than 1 MB are passed over. Throws
// PngReadError with a one-line message naming the file when it cannot be read, is not a PNG, is
// cut short or holds a damaged text chunk.
std::optional<std::string> read_png_text(const std::string& path, const std::string& keyword);
void write_raw(const std::string& path, const std::uint8_t* pixels, int width, int height);
// Any other file, written the same way.
void write_file_atomically(const std::string& path, const std::string& contents);

}  // namespace mustrina
