// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "apps/atlas_cli.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/files/image_files.h"
#include "host/files/output_file.h"
#include "host/terminal_text.h"
#include "pattern/recipe.h"
#include "platform/numeric.h"

namespace mustrina {

// Turns the command line of mustrina-atlas into an AtlasRequest: the cells to draw, the outputs,
// the layout, and a recipe text from which the same cells can be made again. collect sorts the
// words into a Given, which --from replaces with the words stored in a sheet; then either
// vary_cells or listed_cells parses each cell with mustrina-render's own option parser. Both also
// append to one list of recipe words, which parse_checked ends with the cell scale and the
// columns. Bad input leaves through fail as an AtlasUsageError, and the outermost call passes its
// message through one_line.
const char* const kAtlasUsage =
    R"(Usage: mustrina-atlas (--vary NAME=VALUES [--vary NAME=VALUES] [pattern options]
                      | --recipes FILE | --cell RECIPE ... | --from SHEET)
                     (--png FILE | --html PAGE ...) [options]

Renders many MUSTRINA patterns, each exactly as mustrina-render draws it, side by side.

  --vary NAME=VALUES      one value over a range FIRST..LAST or FIRST..LAST..STEP (whole
                          numbers, either way round) or a list V1,V2,...; NAME is x, y, h, i, a,
                          b, s, passes, mirror (0 or 1), colour (0 off, 1 on) or tile (a list
                          only). Once: cells in rows of --columns; twice: the first across, the
                          second down
  pattern options         mustrina-render's --x --y --h --i|--tile --a --b --s --mirror
                          --colour-off --passes|--cycle, the same for every cell
  --recipes FILE          one cell a line: a recipe as the pictures carry it, or the name of a
                          .png that carries one (beside FILE); "# TITLE" after it names the
                          cell; empty lines and lines that start with # are passed over
  --cell RECIPE           one cell, as a line of --recipes (may be repeated, after its cells)
  --from SHEET            the atlas options that a contact sheet carries; --png, --html,
                          --web-url, --title, --jobs, --cell-scale and --columns may be given
                          with it, the last two in place of the sheet's
  --png FILE              the contact sheet: each cell the work area (640 x 384) reduced by
                          --cell-scale, its values under it; the options that make it again in
                          its iTXt chunk MUSTRINA-ATLAS
  --html PAGE             a page with the cells as thumbnails, their pictures in the folder
                          PAGE's name without .html and with -pictures; each thumbnail opens its
                          full picture (640 x 480, with its recipe)
  --web-url URL           with --html: each cell links to URL#ADDRESS, the web edition showing
                          the cell's pattern
  --title TEXT            the page's title (default "MUSTRINA atlas")
  --cell-scale K          1..8 (default 4): a cell is 640/K x 384/K pixels, each the average of
                          K x K pixels' palette colours; 1 keeps the colour indices
  --columns N             cells a row, 1..4096 (default: two --vary, the first's count; else
                          the least N with N x N cells or more)
  --jobs N                patterns drawn at once, 1..1024 (default: every processor)
  --version               the version
  --help                  this text

FILE - is standard output (then "cells: N" goes to standard error); a link at an output's name
is written through and stays, a device or a pipe is written in place. At most 4096 cells. A
terminal shows a progress bar. Exit status 2 for bad input (two outputs that name one file
included), 1 when an output cannot be written; SIGINT, SIGTERM and SIGHUP end it with 130, 143
and 129 and one line, and leave no output.
)";

// Only the part after the last slash is shortened, so out/a.html gives out/a-pictures. A name that
// is nothing but .html keeps it, and other endings stay too: a.htm gives a.htm-pictures.
// parse_checked calls this as well, to see whether --png names the same place.
std::string atlas_picture_folder(const std::string& page) {
    const std::size_t slash = page.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : page.substr(0, slash + 1);
    std::string stem = page.substr(folder.size());
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".html") == 0)
        stem.resize(stem.size() - 5);
    return folder + stem + "-pictures";
}

namespace {

// The words as typed, before any value is checked. An empty optional means the option was not
// given, which differs from one given with empty text; from_sheet and the checks in parse_checked
// rely on that difference.
struct Given {
    std::vector<std::string> vary, cells, pattern;
    std::optional<std::string> recipes, png, html, web_url, title, cell_scale, columns, jobs, from;
    bool help = false, version = false;
};

[[noreturn]] void fail(const std::string& message) { throw AtlasUsageError(message); }

// Accepts both --png=FILE and --png FILE. The two tables map an option to its member of Given, so
// a new option with a value needs a member and a table entry; from_sheet must then also decide
// whether a sheet may carry it.
Given collect(const std::vector<std::string>& args) {
    Given g;
    const std::pair<const char*, std::optional<std::string> Given::*> single[] = {
        {"--recipes", &Given::recipes}, {"--png", &Given::png},
        {"--html", &Given::html},       {"--web-url", &Given::web_url},
        {"--title", &Given::title},     {"--cell-scale", &Given::cell_scale},
        {"--columns", &Given::columns}, {"--jobs", &Given::jobs},
        {"--from", &Given::from}};
    const std::pair<const char*, std::vector<std::string> Given::*> multi[] = {
        {"--vary", &Given::vary}, {"--cell", &Given::cells}};
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& word = args[k];
        const std::size_t eq = word.find('=');
        // Only the first = divides name from value, so --vary=x=1..3 gives --vary and x=1..3. A
        // word without leading dashes is kept whole and matches no option.
        const std::string name = word.rfind("--", 0) == 0 ? word.substr(0, eq) : word;
        // Taking the value from the next word moves k on, so that the loop does not read that word
        // again as an option. It must therefore run once for an option, and only after the name
        // has matched.
        const auto value = [&]() -> std::string {
            if (eq != std::string::npos) return word.substr(eq + 1);
            if (k + 1 >= args.size()) fail(name + ": needs a value");
            return args[++k];
        };
        bool taken = false;
        for (const auto& [option, member] : single) {
            if (name != option) continue;
            if (g.*member) fail(name + ": given more than once");
            g.*member = value();
            taken = true;
        }
        for (const auto& [option, member] : multi) {
            if (name != option) continue;
            (g.*member).push_back(value());
            taken = true;
        }
        // word still refers to the option itself here, even if value() has moved k past it. A
        // --help that stands where a value is expected is that value and does not ask for the
        // help.
        if (word == "--help") {
            g.help = true;
        } else if (word == "--version") {
            g.version = true;
        } else if (!taken) {
            // Whatever is not an atlas option is kept in order, values such as the 9 of --x 9
            // included. A misspelt option is thus found later, by the pattern parser in vary_cells
            // or by the first check of listed_cells.
            g.pattern.push_back(word);
        }
    }
    return g;
}

long whole(const std::string& option, const std::string& text, long lo, long hi) {
    const std::string accepts = std::to_string(lo) + ".." + std::to_string(hi);
    // Ten digits at most, so 9,999,999,999 is the largest number that reaches stol, and it fits a
    // 64-bit long. A sign, a space or an eleventh digit is refused as not a whole number; leading
    // zeros pass, so 007 is 7.
    bool digits = !text.empty() && text.size() <= 10;
    for (const char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits) fail(option + ": '" + text + "' is not a whole number " + accepts);
    const long value = std::stol(text);
    if (value < lo || value > hi)
        fail(option + ": " + text + " is out of range; it accepts " + accepts);
    return value;
}

struct Axis {
    std::string given;  // as given, for messages and the recipe
    std::string name;
    // Kept as text because vary_cells puts them among mustrina-render's words, and because a tile
    // is not a number.
    std::vector<std::string> values;
};

// The words of mustrina-render that set `name` to `value`.
std::vector<std::string> value_words(const std::string& name, const std::string& value) {
    // mirror and colour are switches without a value in mustrina-render, so the state that needs
    // no switch adds no words: mirror=0 and colour=1 both give an empty list. colour runs the
    // other way round, its 0 being the one that adds --colour-off.
    if (name == "mirror")
        return value == "1" ? std::vector<std::string>{"--mirror"} : std::vector<std::string>{};
    if (name == "colour")
        return value == "0" ? std::vector<std::string>{"--colour-off"} : std::vector<std::string>{};
    return {"--" + name, value};
}

// Reads one --vary as a range or as a list. The limits of each value are not repeated here: a
// candidate is handed to parse_pattern_options, and its complaint is passed on with the --vary
// text in front. Only mirror and colour are checked by hand, since their 0 and 1 are the atlas's
// own notation.
Axis read_axis(const std::string& given) {
    const std::string where = "--vary " + given;
    Axis axis{given, given.substr(0, given.find('=')), {}};
    if (given.find('=') == std::string::npos)
        fail(where + ": give NAME=FIRST..LAST[..STEP] or NAME=V1,V2,...");
    static const std::vector<std::string> names = {"x", "y",      "h",      "i",      "a",   "b",
                                                   "s", "passes", "mirror", "colour", "tile"};
    if (std::find(names.begin(), names.end(), axis.name) == names.end())
        fail(where + ": no value '" + axis.name +
             "'; it varies x, y, h, i, a, b, s, passes, mirror, colour or tile");
    const std::string values = given.substr(given.find('=') + 1);
    const std::size_t dots = values.find("..");
    // The text of a tile may itself contain two dots, so a tile is read as a list even then. For
    // the other names two dots anywhere mean a range, and 1,2..5 fails because 1,2 is not a whole
    // number.
    if (dots != std::string::npos && axis.name != "tile") {
        const std::size_t dots2 = values.find("..", dots + 2);
        const long first = whole(where, values.substr(0, dots), 0, 2'000'000'000L);
        // In 9..1..4 the second pair of dots is at 4, so the length is 4 - 1 - 2 = 1 and the text
        // is 1. Without a second pair dots2 is npos, the length comes out huge, and substr stops
        // at the end of the text.
        const long last =
            whole(where, values.substr(dots + 2, dots2 - dots - 2), 0, 2'000'000'000L);
        const long step = dots2 == std::string::npos
                              ? 1
                              : whole(where, values.substr(dots2 + 2), 1, 2'000'000'000L);
        // Both ends are tried, even a last one that the step does not reach: 1..10..4 checks 10
        // although its values are 1, 5 and 9. The values between are parsed when vary_cells builds
        // the cells.
        for (const long end : {first, last}) {
            try {
                if (axis.name == "mirror" || axis.name == "colour") {
                    if (end > 1) fail(axis.name + " is 0 or 1");
                } else {
                    parse_pattern_options(value_words(axis.name, std::to_string(end)));
                }
            } catch (const std::runtime_error& e) {
                fail(where + ": " + e.what());
            }
        }
        // 9..1..4 gives 8 / 4 + 1 = 3 values: 9, 5 and 1. The count is checked before any text is
        // made, so that a range such as 0..2000000000 is refused without filling memory.
        const long count = std::labs(last - first) / step + 1;
        if (count > kMostAtlasCells)
            fail(where + ": " + std::to_string(count) + " values; an atlas has at most " +
                 std::to_string(kMostAtlasCells) + " cells");
        const long direction = last >= first ? 1 : -1;
        for (long n = 0; n < count; ++n)
            axis.values.push_back(std::to_string(first + direction * n * step));
        return axis;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = values.find(',', start);
        // An empty piece, as between the commas of 1,,3, is kept as an empty value and left to the
        // check below. At the last piece comma is npos, and substr takes the rest.
        axis.values.push_back(values.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
        if (axis.values.size() > static_cast<std::size_t>(kMostAtlasCells))
            fail(where + ": more than " + std::to_string(kMostAtlasCells) + " values");
    }
    // Every value is tried here, not just the ends as for a range, because a list may hold its
    // values in any order.
    for (const std::string& v : axis.values) {
        try {
            if (axis.name == "mirror" || axis.name == "colour") {
                if (v != "0" && v != "1") fail(axis.name + ": '" + v + "' is not 0 or 1");
            } else {
                parse_pattern_options(value_words(axis.name, v));
            }
        } catch (const std::runtime_error& e) {
            fail(where + ": " + e.what());
        }
    }
    return axis;
}

// The counterpart of split_recipe: a text joined here is taken apart by it when a sheet is read
// with --from, and again for each --cell inside. The quoting of shell_word must stay readable to
// split_recipe.
std::string joined_words(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += shell_word(w);
    }
    return out;
}

std::string trimmed(const std::string& text) {
    // The carriage return is in the set because getline removes only the line feed, so a recipe
    // list with CRLF line ends reads the same.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Where the comment of a line starts: a # at the start of a word, outside quotes.
std::size_t comment_start(const std::string& line) {
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        // Inside single quotes only the closing quote counts, so in --tile 'a #b' # Title the
        // comment starts at the second #. Double quotes have no meaning here. A # within a word,
        // as in a#b, does not start a comment either.
        if (quoted) {
            quoted = c != '\'';
        } else if (c == '\'') {
            quoted = true;
        } else if (c == '\\') {
            ++k;
        } else if (c == '#' && (k == 0 || line[k - 1] == ' ' || line[k - 1] == '\t')) {
            return k;
        }
    }
    return std::string::npos;
}

// One line of a recipe list; nullopt for an empty one. `folder` is where a picture's name is
// looked up. Throws AtlasUsageError without the line's place, which the caller adds.
std::optional<std::pair<AtlasCell, std::string>> read_cell(const std::string& line,
                                                           const std::string& folder,
                                                           const RecipeReader& read_recipe) {
    const std::size_t hash = comment_start(line);
    const std::string recipe = trimmed(line.substr(0, hash));
    // A line with nothing before its comment makes no cell, even if the comment holds text.
    if (recipe.empty()) return std::nullopt;
    const std::string title = hash == std::string::npos ? "" : trimmed(line.substr(hash + 1));
    std::vector<std::string> words;
    try {
        words = split_recipe(recipe);
    } catch (const std::invalid_argument& e) {
        fail(std::string("the recipe is not valid: ") + e.what());
    }
    // One single word that ends in .png is a picture's name, not a recipe. The recipe found in the
    // picture then replaces words, so both kinds of line go through the same parsing below.
    if (words.size() == 1 && words[0].size() > 4 &&
        words[0].compare(words[0].size() - 4, 4, ".png") == 0) {
        // A name that starts with a slash is used as it stands. With an empty folder, as for
        // --cell, the name is relative to the current directory.
        const std::string path =
            words[0][0] == '/' || folder.empty() ? words[0] : folder + "/" + words[0];
        std::optional<std::string> text;
        try {
            text = read_recipe(path);
        } catch (const std::runtime_error& e) {
            fail(e.what());
        }
        if (!text) fail(path + ": the picture has no MUSTRINA recipe");
        try {
            words = split_recipe(*text);
        } catch (const std::invalid_argument& e) {
            fail(path + ": the recipe is not valid: " + e.what());
        }
    }
    AtlasCell cell;
    try {
        cell.pattern = parse_pattern_options(words);
    } catch (const RenderUsageError& e) {
        fail(std::string("the recipe is not valid: ") + e.what());
    }
    cell.title = title;
    cell.label = pattern_label(cell.pattern);
    // The text is built from the parsed words and not copied from the line, so a picture's name
    // has become its recipe and the sheet can be made again without that picture. The title
    // follows after a #, where comment_start finds it again.
    std::string text = joined_words(words);
    if (!title.empty()) text += " # " + title;
    return std::pair{cell, text};
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return ss.str();
}

// Needs at least one --vary, which parse_checked has made sure of, since axes[0] is read without a
// check. The recipe gets each --vary as typed rather than the cells it leads to, followed by the
// common pattern options.
void vary_cells(const Given& g, AtlasRequest& r, std::vector<std::string>& recipe) {
    if (g.vary.size() > 2) fail("--vary: at most twice");
    std::vector<Axis> axes;
    for (const std::string& given : g.vary) axes.push_back(read_axis(given));
    if (axes.size() == 2 && axes[0].name == axes[1].name)
        fail("--vary " + axes[1].given + ": " + axes[1].name + " is varied twice");
    try {
        // The common options are parsed once on their own and the result is dropped, so that a
        // mistake in them is reported as theirs and not blamed on --vary in the loop below.
        parse_pattern_options(g.pattern);
    } catch (const RenderUsageError& e) {
        fail(e.what());
    }
    // A value cannot be both varied and fixed: --vary x=1..3 with --x 5 or --x=5 is refused. For
    // colour the fixed form to look for is --colour-off.
    for (const Axis& axis : axes) {
        const std::string option = axis.name == "colour" ? "--colour-off" : "--" + axis.name;
        for (const std::string& w : g.pattern)
            if (w == option || w.rfind(option + "=", 0) == 0)
                fail("--vary " + axis.given + ": " + option + " is given as well");
    }
    const std::size_t across = axes[0].values.size();
    const std::size_t down = axes.size() == 2 ? axes[1].values.size() : 1;
    // 64 x 64 is 4096 and just fits; 65 x 64 is 4160 and does not.
    if (across * down > static_cast<std::size_t>(kMostAtlasCells))
        fail("--vary: " + std::to_string(across * down) + " cells; an atlas has at most " +
             std::to_string(kMostAtlasCells));
    std::vector<std::string> names;
    for (const Axis& axis : axes) names.push_back(axis.name);
    // Cells are stored row by row: x=1..3 with y=5,6 gives x 1, 2, 3 at y 5 and then the same at y
    // 6. The number of columns must equal the first axis's count for the values to line up.
    for (std::size_t row = 0; row < down; ++row) {
        for (std::size_t col = 0; col < across; ++col) {
            std::vector<std::string> words = g.pattern;
            for (std::size_t n = 0; n < axes.size(); ++n) {
                const std::vector<std::string> more =
                    value_words(axes[n].name, axes[n].values[n == 0 ? col : row]);
                words.insert(words.end(), more.begin(), more.end());
            }
            AtlasCell cell;
            // Each value has passed alone; this parse judges the whole combination with the common
            // options, and the message names the first --vary whichever value is at fault.
            try {
                cell.pattern = parse_pattern_options(words);
            } catch (const RenderUsageError& e) {
                fail("--vary " + axes[0].given + ": " + e.what());
            }
            cell.label = pattern_label(cell.pattern, names);
            r.cells.push_back(std::move(cell));
        }
    }
    // One axis leaves the columns to parse_checked, which picks a near-square grid.
    if (axes.size() == 2) r.columns = static_cast<int>(across);
    for (const Axis& axis : axes) recipe.insert(recipe.end(), {"--vary", axis.given});
    recipe.insert(recipe.end(), g.pattern.begin(), g.pattern.end());
}

// The lines of --recipes come first and the --cell recipes after them, whatever their order on the
// command line. Each is recorded as a --cell, so the sheet no longer depends on the list file.
void listed_cells(const Given& g, const RecipeReader& read_recipe, const TextReader& read_text,
                  AtlasRequest& r, std::vector<std::string>& recipe) {
    if (!g.pattern.empty())
        fail("unknown option or argument: " + joined_words(g.pattern) +
             " (pattern options go with --vary; a recipe line holds its own)");
    const auto add = [&](const std::string& where, const std::string& line,
                         const std::string& folder) {
        std::optional<std::pair<AtlasCell, std::string>> cell;
        try {
            cell = read_cell(line, folder, read_recipe);
        } catch (const AtlasUsageError& e) {
            fail(where + ": " + e.what());
        }
        if (!cell) return;
        if (r.cells.size() >= static_cast<std::size_t>(kMostAtlasCells))
            fail(where + ": more than " + std::to_string(kMostAtlasCells) +
                 " cells; an atlas has at most " + std::to_string(kMostAtlasCells));
        r.cells.push_back(std::move(cell->first));
        recipe.insert(recipe.end(), {"--cell", cell->second});
    };
    if (g.recipes) {
        std::string text;
        try {
            // A read_text given by the caller takes the place of the file system; read_whole_file
            // is the fallback when it is empty.
            text = read_text ? read_text(*g.recipes) : read_whole_file(*g.recipes);
        } catch (const std::runtime_error& e) {
            fail("--recipes: " + std::string(e.what()));
        }
        const std::size_t slash = g.recipes->rfind('/');
        const std::string folder = slash == std::string::npos ? "" : g.recipes->substr(0, slash);
        std::istringstream lines(text);
        std::string line;
        // Empty and comment lines are counted too, so the number in a message is the line's place
        // in the file.
        for (int number = 1; std::getline(lines, line); ++number)
            add("--recipes " + *g.recipes + " line " + std::to_string(number), line, folder);
    }
    for (const std::string& line : g.cells) add("--cell " + shell_word(line), line, "");
    if (r.cells.empty()) fail("--recipes: no recipe in " + (g.recipes ? *g.recipes : "--cell"));
}

// Returns the sheet's options in place of the typed ones, to be checked by parse_checked like any
// others. Options that choose cells are refused beside --from, since the cells come from the
// sheet.
Given from_sheet(const Given& given, const RecipeReader& read_sheet) {
    const std::string where = "--from " + *given.from + ": ";
    if (!given.vary.empty() || !given.cells.empty() || given.recipes || !given.pattern.empty())
        fail(where +
             "give only --png, --html, --web-url, --title, --jobs, --cell-scale or "
             "--columns with it");
    std::optional<std::string> text;
    try {
        text = read_sheet(*given.from);
    } catch (const std::runtime_error& e) {
        fail(where + e.what());
    }
    if (!text) fail(where + "the picture has no MUSTRINA-ATLAS recipe");
    Given g;
    try {
        g = collect(split_recipe(*text));
    } catch (const std::invalid_argument& e) {
        fail(where + "the recipe is not valid: " + e.what());
    }
    // A stored recipe describes cells and layout and may not say where output goes or lead on to
    // another sheet. parse_checked must therefore never write one of these options into the
    // recipe.
    if (g.from || g.png || g.html || g.jobs || g.help || g.version)
        fail(where + "the recipe is not valid: it names an output or a source");
    // What was typed wins over the sheet: with --columns 8 stored and --columns 4 given, the
    // result is 4. An option not typed leaves the sheet's value alone.
    for (auto member : {&Given::png, &Given::html, &Given::web_url, &Given::title, &Given::jobs,
                        &Given::cell_scale, &Given::columns})
        if (given.*member) g.*member = given.*member;
    return g;
}

AtlasRequest parse_checked(const std::vector<std::string>& args, unsigned processors,
                           const RecipeReader& read_recipe, const TextReader& read_text) {
    Given g = collect(args);
    AtlasRequest r;
    // Comes before the other checks, so a request for help needs neither an output nor cells.
    if (answers_help(g, r)) return r;
    if (g.from) {
        g = from_sheet(
            g, [](const std::string& path) { return read_png_text(path, kAtlasRecipeKeyword); });
    }
    if (!g.png && !g.html) fail("no output: give --png FILE or --html PAGE");
    for (const auto& [value, name] : {std::pair{&g.png, "--png"}, {&g.html, "--html"}})
        if (*value && (*value)->empty()) fail(std::string(name) + ": needs a file name");
    // The page's links lead into a folder beside it, which standard output does not have.
    if (g.html && *g.html == "-")
        fail("--html: the page needs its pictures folder beside it; give a file name, not -");
    // One file cannot hold two outputs: the last one written would take the other's place.
    if (g.png && g.html &&
        (same_output(*g.png, *g.html) || same_output(*g.png, atlas_picture_folder(*g.html))))
        fail("--png and --html: both name " + *g.png + "; give each output a file of its own");
    if (g.web_url && !g.html) fail("--web-url: only with --html, whose cells it links");
    std::vector<std::string> recipe;
    // --recipes and --cell count as one source because they may be combined, so the sum is 0, 1 or
    // 2 and only 1 is accepted.
    const int sources = !g.vary.empty() + (g.recipes || !g.cells.empty());
    if (sources == 0) fail("no cells: give --vary, --recipes FILE, --cell RECIPE or --from SHEET");
    if (sources > 1) fail("--vary and --recipes or --cell: give one of them, not both");
    if (!g.vary.empty())
        vary_cells(g, r, recipe);
    else
        listed_cells(g, read_recipe, read_text, r, recipe);
    if (g.cell_scale) r.cell_scale = static_cast<int>(whole("--cell-scale", *g.cell_scale, 1, 8));
    const int n = static_cast<int>(r.cells.size());
    // The least N with N x N cells or more: 10 cells have the root 3.16 and get 4 columns. The
    // 1e-9 keeps a root that rounding left a hair above a whole number from going one up, so 9
    // cells get 3. An explicit --columns still replaces this on the next line.
    if (g.vary.size() != 2) r.columns = static_cast<int>(std::ceil(std::sqrt(double(n)) - 1e-9));
    if (g.columns) r.columns = static_cast<int>(whole("--columns", *g.columns, 1, kMostAtlasCells));
    // A processor count of 0 becomes one job.
    r.jobs = g.jobs ? static_cast<unsigned>(whole("--jobs", *g.jobs, 1, 1024))
                    : std::max(1u, processors);
    if (g.png) r.png = *g.png;
    if (g.html) r.html = *g.html;
    if (g.web_url) r.web_url = *g.web_url;
    if (g.title) r.title = *g.title;
    // Both numbers are written even when they were not given, so the sheet keeps its layout
    // without leaning on the defaults. Outputs, jobs, title and web address are left out of the
    // recipe.
    recipe.insert(recipe.end(), {"--cell-scale", std::to_string(r.cell_scale), "--columns",
                                 std::to_string(r.columns)});
    r.recipe = joined_words(recipe);
    // The cells of a list would fill the sheet's foot: there it names them only.
    std::vector<std::string> shown;
    // Takes the recipe two words at a time at each --cell, so that its text is skipped. Two cells
    // at scale 4 become one note with the count 2, then --cell-scale 4 --columns 2. The note is
    // written at k == 0 because listed_cells puts its first --cell at the head of the list.
    for (std::size_t k = 0; k < recipe.size(); ++k) {
        if (recipe[k] != "--cell") {
            shown.push_back(shell_word(recipe[k]));
        } else if (k == 0) {
            shown.push_back("--cell RECIPE (" + std::to_string(r.cells.size()) +
                            " of them, carried in this picture)");
        }
        k += recipe[k] == "--cell";
    }
    r.shown = "mustrina-atlas";
    for (const std::string& word : shown) r.shown += " " + word;
    return r;
}

}  // namespace

// With no names the label describes the whole pattern; with names, as from vary_cells, it holds
// just the varied values. The items follow the order of kPatternValueRanges, not that of names.
std::vector<std::string> pattern_label(const RenderRequest& p,
                                       const std::vector<std::string>& names) {
    const auto shown = [&](const char* name) {
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<std::string> items;
    const std::string& tile = p.values.tile_text;
    for (const PatternValueRange& range : kPatternValueRanges) {
        const std::string name(range.name);
        // A tile text stands in for the value i, so i is not shown beside it. Varying either one
        // is enough to show the tile.
        if (name == "i" && !tile.empty()) {
            if (shown("tile") || shown("i")) items.push_back(tile_option_text(tile));
            continue;
        }
        if (shown(name.c_str()))
            items.push_back(std::string(1, char(std::toupper(name[0]))) + " " +
                            exact_number_text(p.values.*range.field));
    }
    // A full label mentions mirror and colour only when they are switched from their usual state.
    // When one of them is varied both states are spelled out, as the cells differ in just that.
    if (names.empty() ? p.mirror : shown("mirror"))
        items.push_back(p.mirror ? "mirror" : "no mirror");
    if (names.empty() ? p.colour_off : shown("colour"))
        items.push_back(p.colour_off ? "colour off" : "colour on");
    // With neither a cycle nor a number of passes set, nothing is added.
    if (shown("passes")) {
        if (p.cycle)
            items.push_back("cycle");
        else if (p.passes)
            items.push_back(std::to_string(*p.passes) + (*p.passes == 1 ? " pass" : " passes"));
    }
    return items;
}

AtlasRequest parse_atlas_options(const std::vector<std::string>& args, unsigned processors,
                                 const RecipeReader& read_recipe, const TextReader& read_text) {
    // The messages quote arguments and recipe lines as they were typed, so they go through
    // one_line here, at the single way out, and not at each fail. Exceptions of other types pass
    // unchanged.
    try {
        return parse_checked(args, processors, read_recipe, read_text);
    } catch (const AtlasUsageError& e) {
        throw AtlasUsageError(one_line(e.what()));
    }
}

}  // namespace mustrina
