// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437: the character set of everything the program shows, prints, plays and draws.
// The table maps each byte to the character its glyph shows (bytes 1..31 and 127 are the PC's
// symbols: 1 is the face, 20 the pilcrow, 127 the house); 0 and 255 show as blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mustrina {

// The character shown by each byte. Byte 0 maps to U+0000 (a blank glyph), 255 to U+00A0.
char32_t cp437_to_unicode(unsigned char byte);

// The byte that shows this character, if there is one. U+0000 gives byte 0.
std::optional<unsigned char> unicode_to_cp437(char32_t c);

// Appends one character as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Decodes UTF-8; nullopt if the text is not valid UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view utf8);

// UTF-8 text to code-page-437 bytes; nullopt if a character has no byte (or invalid UTF-8).
std::optional<std::string> utf8_to_cp437(std::string_view utf8);

// The program's own texts are written in UTF-8 in the sources; this gives their bytes.
// A character outside code page 437 is a programming error and aborts.
std::string cp437(std::string_view utf8);

// Code-page-437 bytes as UTF-8 text (for state dumps and messages).
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace mustrina
