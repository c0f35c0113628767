// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The options of mustrina-render: parsed and checked in one place, for the program and for the
// fuzzer that feeds it arbitrary command lines; with --from, the options of a picture's recipe
// under those given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "panels/pattern_values.h"
#include "pattern/pattern_setup.h"

namespace mustrina {

class Program;

struct RenderUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words that a tool's options left over, "--" (which ends the options) taken out, as one
// text; empty when there are none. The tools take no arguments but options, so any is an error.
std::string words_left_over(std::vector<std::string> extra);

// A program's command line parsed into `request`; a usage error is said on standard error as
// "PROGRAM: message (see --help)" (already one line) and gives false, for the exit status 2.
template <typename Request, typename Parse>
bool parse_or_say(const char* program, Request& request, Parse parse) {
    try {
        request = parse();
        return true;
    } catch (const RenderUsageError& e) {
        std::fprintf(stderr, "%s: %s (see --help)\n", program, e.what());
        return false;
    }
}

// --help and --version answered before anything else is checked (--help wins): true when
// either was given, with the request saying which.
template <typename Given, typename Request>
bool answers_help(const Given& g, Request& r) {
    if (!g.help && !g.version) return false;
    r.help = g.help;
    r.version = g.version && !g.help;
    return true;
}

// The pattern to set, and what to do with it.
struct RenderRequest : PatternSetup {
    std::optional<long> passes;
    bool cycle = false;
    bool help = false;
    bool version = false;
    bool quiet = false;  // no "passes: N" line
    std::string png, raw, gif, pdf;
    std::string paper = "A4";  // --pdf's paper, a name paper_by_name knows
    bool landscape = false;
    int scale = 0;  // --png enlarged this many times, with its print resolution; 0: as it is
    int tempo = static_cast<int>(kTempoStart);  // the GIF's time per pass, in steps of 10 us
    std::optional<long> frame_every;            // passes per GIF frame; unset: a few hundred frames
};

// The text of --help.
const std::string& render_usage();

// The recipe text of the picture at `path`, nullopt when it has none. Throws std::runtime_error
// with a one-line message when the file cannot be read or is not a PNG.
using RecipeReader = std::function<std::optional<std::string>(const std::string& path)>;
// Reads the iTXt chunk MUSTRINA of a PNG file.
std::optional<std::string> read_recipe_file(const std::string& path);

// args without the program name. Throws RenderUsageError with a one-line message that names
// the option and what it accepts; for --from, also a file without a recipe, or with one that
// is not valid.
RenderRequest parse_render_options(const std::vector<std::string>& args,
                                   const RecipeReader& read_recipe = read_recipe_file);

// The options that draw a pattern and nothing else, as a recipe holds them (no output, no
// --from): for the tools that draw many patterns with this tool's options. Throws
// RenderUsageError with a one-line message naming the option.
RenderRequest parse_pattern_options(const std::vector<std::string>& words);

// The window program's command line: --help, --version, or a pattern that it starts with once
// the intro is left (the seven values, --tile, --mirror, --colour-off and --from, read as
// mustrina-render reads them; the outputs and the passes have no place there). `pattern` is
// false when none was given. Throws RenderUsageError as parse_render_options does.
struct WindowRequest {
    bool help = false, version = false, pattern = false;
    RenderRequest values;  // only the pattern's part
};
WindowRequest parse_window_options(const std::vector<std::string>& args,
                                   const RecipeReader& read_recipe = read_recipe_file);

// On a program just started (start_up, without the intro): the request's pattern set and its work
// area redrawn, as the tool draws it. Returns the passes to run: --passes, one period for
// --cycle, half of one otherwise.
std::int64_t set_up_pattern(Program& program, const RenderRequest& request);

// Passes per frame when --frame-every is not given: at most about 300 frames, and no frame
// shorter than a GIF shows (2 hundredths of a second).
long default_frame_every(long passes, int tempo);

}  // namespace mustrina
