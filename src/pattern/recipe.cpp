// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "pattern/recipe.h"

#include <stdexcept>

#include "platform/cp437.h"
#include "platform/numeric.h"

namespace mustrina {

namespace {

constexpr char32_t kNulSymbol = 0x2400;  // SYMBOL FOR NULL: byte 0 in a tile option

// The ranges are spelled out in ASCII, so a byte of a multi-byte UTF-8 character is never bare. A
// tile text with such a glyph therefore gets quotes from shell_word.
bool bare_character(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-_.,:/@%+=").find(c) != std::string_view::npos;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The tile text for people: its glyphs in quotes and its bytes as numbers, since several glyphs
// look alike (blank, byte 0, byte 255) and control bytes act when printed.
std::string tile_in_words(const std::string& tile) {
    std::string bytes;
    for (const char c : tile) {
        if (!bytes.empty()) bytes += ' ';
        // Where char is signed, byte 142 would come out as -114 without the cast to unsigned char.
        bytes += std::to_string(static_cast<unsigned char>(c));
    }
    return "the tile text \"" + tile_option_text(tile) + "\" (code page 437 bytes " + bytes + ")";
}

}  // namespace

std::string tile_option_text(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        append_utf8(out, byte == 0 ? kNulSymbol : cp437_to_unicode(byte));
    }
    return out;
}

// All or nothing: one character without a byte drops the whole text, not just that character. The
// length is not checked here, so a result may be shorter than kTileTextMin or longer than
// kTileTextMax.
std::optional<std::string> tile_from_option(std::string_view utf8) {
    const auto chars = decode_utf8(utf8);
    if (!chars) return std::nullopt;
    std::string out;
    for (const char32_t c : *chars) {
        // Tested before the code page lookup, so that U+2400 turns back into the byte 0 that
        // tile_option_text wrote it for. The zero is an ordinary character of the std::string and
        // does not end it.
        if (c == kNulSymbol) {
            out += '\0';
            continue;
        }
        const auto byte = unicode_to_cp437(c);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

std::string shell_word(std::string_view word) {
    // An empty word starts as not bare and comes out as ''. Written bare it would vanish between
    // the blanks, and split_recipe would return one word too few.
    bool bare = !word.empty();
    for (const char c : word) bare = bare && bare_character(c);
    if (bare) return std::string(word);
    std::string out = "'";
    for (const char c : word) {
        // A quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
        // put in and the quoting opened again: a'b becomes 'a'\''b', which split_recipe joins to
        // a'b.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<std::string> split_recipe(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        std::string word;
        // Only a blank outside quotes ends a word, so adjoining pieces run together: 'a b'c is the
        // one word "a bc". A lone '' adds nothing to the word, but the word is still pushed, as an
        // empty one.
        while (i < text.size() && !is_blank(text[i])) {
            const char c = text[i++];
            if (c == '\\') {
                // The index already stands past the backslash, so being at the end means that no
                // character is left to take. A backslash inside quotes does not get here, because
                // the quote branch jumps straight to the closing quote.
                if (i == text.size()) throw std::invalid_argument("a backslash at the end");
                word += text[i++];
            } else if (c == '\'') {
                const std::size_t close = text.find('\'', i);
                if (close == std::string_view::npos)
                    throw std::invalid_argument("a quote that is not closed");
                word.append(text.substr(i, close - i));
                i = close + 1;
            } else {
                word += c;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<Recipe> drawn_recipe(const ProgramState& state) {
    const DrawnPattern& d = state.drawn;
    if (!d.drawn) return std::nullopt;
    Recipe r;
    r.values = d.values;
    r.mirror = d.mirror_on == 1;
    // The state's count runs on across patterns, so what stood there at the redraw is taken off:
    // 500 stamped with 120 before leaves 380.
    r.passes = state.stamped - d.stamped_before;
    // The switch's own colours: the tool sets the colours it is given as the ones to come back
    // and then switches, as key F does.
    const bool switch_colours = d.values.a == 7 && (!d.values.tile_text.empty() || d.values.i == 0);
    // Both tests are needed, since the switch can be off while other colours were drawn; those
    // stay as copied above. Drawn with 0 and 7 while 4 and 14 are saved, the recipe gets 4, 14 and
    // the switch off.
    if (d.colour_off == 1 && switch_colours) {
        r.colour_off = true;
        r.values.i = d.saved_i;
        r.values.a = d.saved_a;
    }
    return r;
}

std::string recipe_text(const Recipe& r) {
    const PatternValues& v = r.values;
    std::string out = "--x " + exact_number_text(v.x) + " --y " + exact_number_text(v.y) + " --h " +
                      exact_number_text(v.h);
    // Only the tile text goes through shell_word: it can hold blanks and quotes, the numbers
    // cannot.
    if (v.tile_text.empty())
        out += " --i " + exact_number_text(v.i);
    else
        out += " --tile " + shell_word(tile_option_text(v.tile_text));
    out += " --a " + exact_number_text(v.a) + " --b " + exact_number_text(v.b) + " --s " +
           exact_number_text(v.s);
    if (r.mirror) out += " --mirror";
    if (r.colour_off) out += " --colour-off";
    out += " --passes " + std::to_string(r.passes);
    return out;
}

std::string recipe_description(const Recipe& r) {
    const PatternValues& v = r.values;
    const auto n = [](float value) { return exact_number_text(value); };
    std::string out = "A MUSTRINA pattern after " + std::to_string(r.passes) +
                      (r.passes == 1 ? " pass" : " passes") + " from (0,0): X " + n(v.x) + ", Y " +
                      n(v.y) + ", H " + n(v.h) + ", Farbe I " +
                      (v.tile_text.empty() ? n(v.i) : tile_in_words(v.tile_text)) + ", Farbe A " +
                      n(v.a) + ", Ballgr. " + n(v.b) + ", Segment " + n(v.s) + "; mirror " +
                      (r.mirror ? "on" : "off") + "; colour ";
    if (!r.colour_off) return out + "on.";
    out += "off, so drawn with ";
    out += v.tile_text.empty() ? "Farbe I 0 and Farbe A 7" : "Farbe A 7";
    out += " (key F brings back ";
    if (v.tile_text.empty()) out += "Farbe I " + n(v.i) + " and ";
    return out + "Farbe A " + n(v.a) + ").";
}

std::vector<PngText> picture_texts(const ProgramState& state, const std::string& software) {
    std::vector<PngText> texts{text_chunk("Software", software)};
    if (const auto recipe = drawn_recipe(state)) {
        texts.push_back(text_chunk(kRecipeKeyword, recipe_text(*recipe)));
        texts.push_back(text_chunk("Description", recipe_description(*recipe)));
    }
    return texts;
}

std::string gif_recipe_comment(const ProgramState& state) {
    const auto recipe = drawn_recipe(state);
    return recipe ? std::string(kRecipeKeyword) + " " + recipe_text(*recipe) : std::string();
}

std::optional<std::string> recipe_in_gif_comments(const std::vector<std::string>& comments) {
    const std::string lead = std::string(kRecipeKeyword) + " ";
    // Searched from the end so that the latest recipe wins. The lead includes the blank, so a
    // comment that merely begins with a longer word is passed over, and one shorter than the lead
    // compares unequal.
    for (auto c = comments.rbegin(); c != comments.rend(); ++c)
        if (c->compare(0, lead.size(), lead) == 0) return c->substr(lead.size());
    return std::nullopt;
}

}  // namespace mustrina
