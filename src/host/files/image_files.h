// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Screen images as files: an indexed PNG with the 16-colour palette and text chunks of its own,
// or the raw colour indices (307,200 bytes, row by row); and a PNG's text read back. Every file
// goes out through OutputFile (files/output_file.h): whole under its name, or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/output_file.h"
#include "platform/cp437.h"

namespace mustrina {

// A text chunk of a PNG, written before the image data. `utf8` gives an iTXt chunk (the text in
// UTF-8, uncompressed, no language); otherwise a tEXt chunk, whose text is Latin-1 bytes. The
// keyword is 1..79 printable Latin-1 characters; neither holds a NUL.
struct PngText {
    std::string keyword;
    std::string text;
    bool utf8 = false;
};

// The chunk that readers expect for a UTF-8 text: tEXt (the text as Latin-1) when every character
// is one that tEXt may hold (printable Latin-1 and the line feed), since many readers (ImageMagick
// among them) keep only tEXt; iTXt for anything else, such as a tile text with the PC's symbols.
// Inline, since the web edition, which has no libpng, writes its pictures' chunks too.
inline PngText text_chunk(const std::string& keyword, const std::string& utf8_text) {
    // The characters that the PNG standard allows in tEXt: the line feed and printable Latin-1
    // (no other control characters, and not the no-break space 160).
    const auto in_text_chunk = [](char32_t c) {
        return c == '\n' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF);
    };
    const auto chars = decode_utf8(utf8_text);
    if (!chars) return {keyword, utf8_text, true};
    std::string latin1;
    for (const char32_t c : *chars) {
        if (!in_text_chunk(c)) return {keyword, utf8_text, true};
        latin1 += static_cast<char>(c);
    }
    return {keyword, latin1, false};
}

// A tEXt chunk's Latin-1 bytes as UTF-8, as picture viewers show them.
inline std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    for (const char ch : text) append_utf8(out, static_cast<unsigned char>(ch));
    return out;
}

// Throw OutputError (a std::runtime_error) with a one-line message that names the file on
// failure. "-" is standard output. Without texts the file is the bare picture: IHDR, PLTE, IDAT,
// IEND.
void write_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
               const std::vector<PngText>& texts = {});
// The same into an output already made (a numbered one), committed; returns its path.
std::string write_png(OutputFile& out, const std::uint8_t* pixels, int width, int height,
                      const std::vector<PngText>& texts = {});

// The same picture as the bytes of a PNG file, for a caller that writes them itself; with
// `dots_per_inch` above 0 it records its print resolution (a pHYs chunk, in pixels per metre,
// rounded). Throws std::runtime_error when libpng fails.
std::string png_bytes(const std::uint8_t* pixels, int width, int height,
                      const std::vector<PngText>& texts, int dots_per_inch = 0);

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
