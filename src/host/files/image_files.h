// Screen images as files: an indexed PNG with the 16-colour palette and text chunks of its own,
// or the raw colour indices (307,200 bytes, row by row); and a PNG's text read back. Every file
// goes out through OutputFile (files/output_file.h): whole under its name, or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/files/output_file.h"

namespace mustrina {

// A text chunk of a PNG, written before the image data. `utf8` gives an iTXt chunk (the text in
// UTF-8, uncompressed, no language); otherwise a tEXt chunk, whose text is Latin-1: keep it ASCII.
// The keyword is 1..79 printable Latin-1 characters; neither holds a NUL.
struct PngText {
    std::string keyword;
    std::string text;
    bool utf8 = false;
};

// Throw OutputError (a std::runtime_error) with a one-line message that names the file on
// failure. "-" is standard output. Without texts the file is the bare picture: IHDR, PLTE, IDAT,
// IEND.
void write_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
               const std::vector<PngText>& texts = {});
// The same into an output already made (a numbered one), committed; returns its path.
std::string write_png(OutputFile& out, const std::uint8_t* pixels, int width, int height,
                      const std::vector<PngText>& texts = {});

// The file cannot be read, or is not a PNG that libpng reads whole.
struct PngReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The text of the first tEXt, zTXt or iTXt chunk with this keyword, wherever it stands (before
// or after the image data; compressed ones inflated), or nullopt when the picture has none. A
// Latin-1 text (tEXt, zTXt) is returned as UTF-8; chunks of more than 1 MB are passed over. Throws
// PngReadError with a one-line message naming the file when it cannot be read, is not a PNG, is
// cut short or holds a damaged text chunk. Reads a pipe as a file; "-" is standard input.
std::optional<std::string> read_png_text(const std::string& path, const std::string& keyword);
void write_raw(const std::string& path, const std::uint8_t* pixels, int width, int height);

}  // namespace mustrina
