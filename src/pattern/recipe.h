// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The recipe of a picture of the screen: the mustrina-render options that draw the pattern in its
// work area again, kept in every PNG the programs write (a text chunk `MUSTRINA`, beside a
// `Software` and a `Description` chunk) and in their GIFs (a comment "MUSTRINA ..."), and the
// recipe text read back into words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/program_state.h"
#include "host/files/image_files.h"
#include "panels/pattern_values.h"
#include "pattern/pattern_setup.h"

namespace mustrina {

inline constexpr char kRecipeKeyword[] = "MUSTRINA";

// The pattern as mustrina-render sets it (Farbe I is not named while a tile text is set; with
// --colour-off, values.i and values.a are the colours the switch keeps), and the passes.
struct Recipe : PatternSetup {
    std::int64_t passes = 0;  // --passes: stamped since the pattern started from (0,0)
};

// The pattern in the work area: the values and switches of its last redraw (not the dialog's
// values while it is open), and the passes stamped since. With the colour switch off the ball was
// drawn with Farbe I 0 and Farbe A 7 and the recipe says --colour-off with the colours to come
// back; colours entered while it was off are named as they are, without --colour-off, since
// that is how the tool draws them. Nullopt before the first pattern (during the intro).
std::optional<Recipe> drawn_recipe(const ProgramState& state);

// The options, in the order --x --y --h (--i | --tile) --a --b --s [--mirror] [--colour-off]
// --passes; every number exact (exact_number_text: the shortest decimal that reads back as the
// same float).
std::string recipe_text(const Recipe& recipe);
// The same in words, for people and picture viewers.
std::string recipe_description(const Recipe& recipe);

// The text chunks of a picture of the screen: `Software` (this program and its version) and,
// once a pattern is drawn, the recipe and its description.
std::vector<PngText> picture_texts(const ProgramState& state, const std::string& software);

// A GIF's comment with the recipe of the pattern its last frame shows: "MUSTRINA " and the recipe
// text (UTF-8); empty before the first pattern.
std::string gif_recipe_comment(const ProgramState& state);
// The recipe text of the last such comment among a GIF's comments; nullopt when there is none.
std::optional<std::string> recipe_in_gif_comments(const std::vector<std::string>& comments);

// The words of a recipe text, read as a POSIX shell reads them: separated by blanks (space, tab,
// line ends), with '...' taken literally and a backslash outside quotes taking the next
// character literally. Throws std::invalid_argument on an open quote or a trailing backslash.
std::vector<std::string> split_recipe(std::string_view text);

// A word as a shell reads it back: bare when it is only letters, digits and -_.,:/@%+=, otherwise
// in single quotes with each ' written '\''.
std::string shell_word(std::string_view word);

// A tile text as an option value: each code-page-437 byte as the character its glyph shows
// (1 is U+263A, 20 the pilcrow, 142 is Ä, 255 U+00A0), and byte 0, which a command line cannot
// carry, as U+2400 (SYMBOL FOR NULL). Every byte 0..255 goes through and back.
std::string tile_option_text(std::string_view bytes);
// The bytes again; nullopt for text that is not UTF-8 or has a character without a byte.
std::optional<std::string> tile_from_option(std::string_view utf8);

}  // namespace mustrina
