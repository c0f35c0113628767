// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "apps/render_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/program.h"
#include "host/files/gif_files.h"
#include "host/files/image_files.h"
#include "host/files/output_file.h"
#include "host/files/pdf_page.h"
#include "host/terminal_text.h"
#include "panels/pattern_values.h"
#include "pattern/pattern_setup.h"
#include "pattern/recipe.h"
#include "platform/numeric.h"

namespace mustrina {

// Takes the vector by value because it erases from its own copy. The first "--" goes and a second
// one stays in the list, so {"a", "--", "b", "--"} gives "a b --". Callers read an empty result as
// nothing left over.
std::string words_left_over(std::vector<std::string> extra) {
    if (const auto end = std::find(extra.begin(), extra.end(), "--"); end != extra.end())
        extra.erase(end);
    std::string list;
    for (const std::string& word : extra) list += (list.empty() ? "" : " ") + word;
    return list;
}

namespace {

// The option lines of the pattern's values, their ranges and defaults from the table.
std::string value_lines() {
    // A default-constructed PatternValues supplies the defaults printed below, and range_text the
    // limits, so the help follows the table when a value changes there and nothing has to be
    // retyped here.
    const PatternValues start;
    const auto range = [](const char* name) { return range_text(pattern_value_range(name)); };
    const auto n = [](float v) { return exact_number_text(v); };
    // Fills the text with blanks to 37 characters so that the "(default" parts line up in one
    // column. The max keeps a longer text whole, since a plain resize to 37 would cut its end off.
    const auto pad = [](std::string text) {
        text.resize(std::max<std::size_t>(text.size(), 37), ' ');
        return text;
    };
    return "  --x N  --y N  --h N     " +
           pad("X " + range("x") + ", Y " + range("y") + ", H " + range("h")) + "(defaults " +
           n(start.x) + ", " + n(start.y) + ", " + n(start.h) + ")\n" +
           "  --i N | --tile TEXT     Farbe I " + range("i") + " (default " + n(start.i) +
           "; a fraction such as 0.5 as the dialog's\n"
           "                          entry .5 gives it), or a tile text of " +
           std::to_string(kTileTextMin) + ".." + std::to_string(kTileTextMax) +
           " characters of code page\n"
           "                          437, each byte as the character its glyph shows (byte 0 as "
           "U+2400)\n" +
           "  --a N                   " + pad("Farbe A " + range("a")) + "(default " + n(start.a) +
           ")\n" + "  --b N  --s N            " +
           pad("Ballgr. " + range("b") + ", Segment " + range("s")) + "(defaults " + n(start.b) +
           ", " + n(start.s) + "; S may exceed B)\n";
}

// The tempo's line: its limits, and the start tempo as a time (steps of 10 us).
std::string tempo_lines() {
    const long start = static_cast<long>(kTempoStart);
    // Adding 100 and dropping the first character keeps a leading zero: a remainder of 5 becomes
    // "105" and then "05". A start of 1205 steps would so print as 12.05 ms, 100 steps making one
    // millisecond.
    const std::string hundredths = std::to_string(100 + start % 100).substr(1);
    return "  --tempo T               the program's tempo " + range_text(kTempoMin, kTempoMax) +
           " for the GIF's delays: T steps of 10 us a\n"
           "                          pass (default " +
           std::to_string(start) + ": " + std::to_string(start / 100) + "." + hundredths +
           " ms a pass); the film may last ten years\n";
}

std::string usage_text() {
    return R"(Usage: mustrina-render [options] (--png FILE | --raw FILE | --gif FILE | --pdf FILE ...)

Renders a MUSTRINA pattern: the whole screen after start-up (without the intro) with these values
set and the sprite rebuilt, then N passes of the animation with no key pressed.

)" + value_lines() +
           R"(  --mirror                the mirror switch on
  --colour-off            the colour switch off: the ball gets Farbe I 0 and Farbe A 7 (also
                          --color-off)
  --passes N              run N passes (0..9223372036854775807; every 2P passes cancel out, so
                          any count takes two periods at most); without it: P div 2, half a
                          period
  --cycle                 run one full period of the path: P passes, P the smallest number above 0
                          for which the position and directions after pass P + 1 equal those
                          after pass 1
  --from FILE             the options of a picture's recipe (a PNG's text chunk MUSTRINA, a
                          GIF's comment "MUSTRINA ..."; FILE may be a pipe, - is standard
                          input); options given as well take the place of the recipe's (--i or
                          --tile both, and --passes or --cycle both)
  --png FILE              indexed PNG, 640 x 480, with the screen's 16-colour palette and the
                          recipe (the options that draw it again) in its text chunk MUSTRINA
                          (tEXt, or iTXt for a tile text beyond Latin-1)
  --raw FILE              307,200 bytes, one colour index per pixel, row by row from (0,0)
  --scale K               --png enlarged K times (1..16), each pixel a K x K square, with its
                          print resolution (K x 96 dpi: the same size on paper whatever K)
  --pdf FILE              a poster: the work area on one page, as large as the paper allows,
                          with sharp pixels and a caption of the values and the recipe; with or
                          without the others
  --paper NAME            --pdf's paper: A4 (default), A3, A2, Letter or Legal
  --landscape             --pdf's page turned, its long side across
  --gif FILE              the growth as an animated GIF that loops: a frame after pass 1 and
                          then every K passes, the last after pass N (the screen --raw gives),
                          held 3 seconds, with the last frame's recipe in a comment; with or
                          without --png or --raw
  --frame-every K         K passes a frame (K >= 1); without it: at most about 300 frames
)" + tempo_lines() +
           R"(  --quiet                 no "passes: N" line
  -V, --version           the version
  -h, --help              this text
  --                      the end of the options

FILE - is standard output. Every output appears whole under its name or not at all: it is written
under a hidden temporary name beside it and renamed into place; a link at the name is written
through, as "> FILE" in a shell writes it, and stays; a device or a pipe is written in place. Two
outputs cannot share one file.

Prints "passes: N" on standard output, on standard error when an output goes to standard output.
Exit status 2 for bad input (a --from picture without a recipe, or with one that is not valid,
included), 1 when an output cannot be written; SIGINT, SIGTERM and SIGHUP remove what was not
finished and end it with 130, 143 and 129.
)";
}

}  // namespace

// The text is built at the first call and kept for the rest of the run, so the reference stays
// valid and later calls cost nothing.
const std::string& render_usage() {
    static const std::string text = usage_text();
    return text;
}

namespace {

// Any count a session can reach: the passes run take the time of two periods of the path at most.
constexpr long kMostPasses = std::numeric_limits<std::int64_t>::max();
// The words for 0..kMostPasses in the messages about --passes. The usage text and the
// --frame-every check spell the same upper limit out by hand, so a change of kMostPasses has to
// reach those places too.
constexpr const char* kMostPassesText = "0..9223372036854775807";
// A film that a GIF can hold with a one-pixel frame for every 655 s that a frame lasts beyond
// its own 655 s: ten years, in the tempo's steps of 10 us.
constexpr __int128 kLongestFilm = __int128{10} * 36525 * 864 * 100'000;

// Builds the message for a text of the wrong kind, such as "--x: 'abc' is not a whole number; it
// accepts ...". A number of the right form but outside its limits gets the "out of range" wording
// from the callers instead.
std::string accepts_text(const std::string& option, const std::string& text,
                         const std::string& what, const std::string& accepts) {
    return option + ": '" + text + "' is not " + what + "; it accepts " + accepts;
}

// Both limits are inclusive. The form is checked before the conversion because std::stol skips
// leading blanks and stops quietly at the first character that is no digit: it would read "12x" as
// 12.
long whole_number(const std::string& option, const std::string& text, long lo, long hi,
                  const std::string& accepts) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Starts as false when nothing follows the optional sign, which turns away "", "+" and "-". A
    // second sign, as in "+-5", fails in the loop because it is not a digit.
    bool digits = i < text.size();
    for (std::size_t j = i; j < text.size(); ++j)
        digits = digits && text[j] >= '0' && text[j] <= '9';
    if (!digits) throw RenderUsageError(accepts_text(option, text, "a whole number", accepts));
    long value;
    // The text is known to hold a sign at most and then digits, so std::stol has no reason left to
    // throw invalid_argument. Too many digits for a long is the one failure to catch, and it gets
    // the same message as a value outside lo..hi.
    try {
        value = std::stol(text);
    } catch (const std::out_of_range&) {
        throw RenderUsageError(option + ": " + text + " is out of range; it accepts " + accepts);
    }
    if (value < lo || value > hi)
        throw RenderUsageError(option + ": " + text + " is out of range; it accepts " + accepts);
    return value;
}

// A decimal number: a sign, digits and at most one point (".5", "0.5", "7", "7."), read as the
// nearest single-precision value, as the program holds it.
float decimal_number(const std::string& option, const std::string& text, float lo, float hi,
                     const std::string& accepts) {
    // The sign is taken off here and put back after the conversion, because std::from_chars
    // accepts no leading '+'.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
    const std::string magnitude = text.substr(i);
    int digits = 0, points = 0;
    for (const char c : magnitude) {
        digits += c >= '0' && c <= '9';
        points += c == '.';
    }
    float value = 0;
    // Letters make the sum of digits and points fall short of the length, which rules out "1e5"
    // and also "inf" and "nan", words that std::from_chars would accept. A lone "." fails for want
    // of a digit, and "1.2.3" for its two points.
    const bool plain = digits > 0 && points <= 1 && digits + points == int(magnitude.size());
    // std::from_chars takes no notice of the locale, so the point is the decimal sign whatever the
    // user's settings. The fixed format leaves an exponent unread.
    const auto result = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(),
                                        value, std::chars_format::fixed);
    if (!plain || result.ec == std::errc::invalid_argument ||
        result.ptr != magnitude.data() + magnitude.size())
        throw RenderUsageError(accepts_text(option, text, "a number", accepts));
    if (negative) value = -value;
    // The error code has to be looked at as well as the value: when the number does not fit a
    // float, std::from_chars leaves value at its initial 0, which may well lie inside lo..hi. The
    // negated comparison would also turn away a NaN.
    if (result.ec == std::errc::result_out_of_range || !(value >= lo && value <= hi))
        throw RenderUsageError(option + ": " + text + " is out of range; it accepts " + accepts);
    return value;
}

// What a command line (or a recipe) says, before the values are checked.
struct GivenOptions {
    // Kept as typed and unset when not given, so that overlay can tell a missing option from one
    // given with its default value, and resolve_pattern can quote the user's own text in its
    // messages.
    std::optional<std::string> x, y, h, i, tile, a, b, s, passes, png, raw, gif, frame_every, tempo,
        from, pdf, paper, scale;
    bool mirror = false, colour_off = false, cycle = false, help = false, version = false,
         landscape = false, quiet = false;
};

// Turns words into GivenOptions without judging the values. The command lines of both programs and
// the words of a recipe pass through here, so an option added here is known to all three, and
// output_option_given or pattern_words must refuse it where it does not belong.
GivenOptions collect(const std::vector<std::string>& args) {
    CLI::App app{"mustrina-render"};
    // Called without a name, this removes CLI11's built-in help option, which would end the parse
    // with an exception and CLI11's own text. -h is then added below as an ordinary flag that
    // answers_help looks at.
    app.set_help_flag();
    GivenOptions g;
    // Registers an option that takes exactly one value. With the Throw policy, giving it twice is
    // an error and not a silent choice of the first or the last.
    auto opt = [&](const char* name, std::optional<std::string>& target) {
        app.add_option(name, target)
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    };
    opt("--x", g.x);
    opt("--y", g.y);
    opt("--h", g.h);
    opt("--i", g.i);
    opt("--tile", g.tile);
    opt("--a", g.a);
    opt("--b", g.b);
    opt("--s", g.s);
    opt("--passes", g.passes);
    opt("--png", g.png);
    opt("--raw", g.raw);
    opt("--gif", g.gif);
    opt("--frame-every", g.frame_every);
    opt("--tempo", g.tempo);
    opt("--from", g.from);
    opt("--pdf", g.pdf);
    opt("--paper", g.paper);
    opt("--scale", g.scale);
    CLI::Option* landscape = app.add_flag("--landscape", g.landscape)
                                 ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    CLI::Option* mirror =
        app.add_flag("--mirror", g.mirror)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    CLI::Option* colour_off = app.add_flag("--colour-off,--color-off", g.colour_off)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    CLI::Option* cycle =
        app.add_flag("--cycle", g.cycle)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_flag("-h,--help", g.help);
    app.add_flag("-V,--version", g.version);
    app.add_flag("--quiet", g.quiet);
    // What is left over is reported here, in the order given (CLI11's own message lists it
    // backwards).
    app.allow_extras();
    try {
        // CLI11's parse of a vector takes the words from its back, so they have to be handed over
        // in reverse order. The copy also leaves the caller's args untouched, as parse consumes
        // what it is given.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw RenderUsageError(e.what());
    }
    // Extras are allowed in the parse, so an unknown word raises no error until this check. It
    // comes before the return for help, and so "--help foo" is still reported as an error.
    if (const std::string list = words_left_over(app.remaining()); !list.empty())
        throw RenderUsageError("unknown option or argument: " + list);
    if (g.help || g.version) return g;
    // A flag holds a bool, which cannot show that it was given twice, so the option's count is
    // asked. --colour-off and --color-off are two names of one option and are counted together.
    for (const CLI::Option* flag : {mirror, colour_off, cycle, landscape})
        if (flag->count() > 1) throw RenderUsageError(flag->get_name() + ": given more than once");
    return g;
}

// The pattern's options checked, the outputs left alone.
void resolve_pattern(const GivenOptions& g, RenderRequest& r) {
    // Each value in its range from the table: the whole numbers, and Farbe I with a fraction.
    const std::pair<const std::optional<std::string>*, const char*> given[] = {
        {&g.x, "x"}, {&g.y, "y"}, {&g.h, "h"}, {&g.i, "i"}, {&g.a, "a"}, {&g.b, "b"}, {&g.s, "s"}};
    // After overlay one of the two is left at most, so this speaks of a pair given together on one
    // command line or in one recipe.
    if (g.i && g.tile) throw RenderUsageError("--i and --tile: give one of them, not both");
    for (const auto& [text, name] : given) {
        if (!*text) continue;
        const PatternValueRange& range = pattern_value_range(name);
        const std::string option = std::string("--") + name;
        // range.field is a pointer to the member of PatternValues that the name stands for, so one
        // loop serves all seven values. A value that was not given is skipped and keeps what
        // r.values already holds.
        r.values.*range.field =
            range.whole
                ? static_cast<float>(whole_number(option, **text, static_cast<long>(range.lo),
                                                  static_cast<long>(range.hi), range_text(range)))
                : decimal_number(option, **text, range.lo, range.hi, range_text(range));
    }
    if (g.tile) {
        // The length is measured on the converted text, where a character of the code page is one
        // byte, and not on the typed one, where the same character may take several.
        const auto bytes = tile_from_option(*g.tile);
        const std::string accepts = "it accepts " + std::to_string(kTileTextMin) + ".." +
                                    std::to_string(kTileTextMax) + " characters of code page 437";
        if (!bytes)
            throw RenderUsageError("--tile: '" + *g.tile +
                                   "' has a character outside code page 437; " + accepts);
        if (bytes->size() < kTileTextMin || bytes->size() > kTileTextMax)
            throw RenderUsageError("--tile: '" + *g.tile + "' has " +
                                   std::to_string(bytes->size()) + " characters; " + accepts);
        r.values.tile_text = *bytes;
    }
    if (g.passes && g.cycle)
        throw RenderUsageError("--passes and --cycle: give one of them, not both");
    // Left unset without --passes: set_up_pattern then takes one period for --cycle or half of
    // one. A given 0 is a real count and differs from unset.
    if (g.passes) r.passes = whole_number("--passes", *g.passes, 0, kMostPasses, kMostPassesText);
    r.mirror = g.mirror;
    r.colour_off = g.colour_off;
    r.cycle = g.cycle;
}

// Declared ahead because recipe_options calls it, while its definition needs output_option_given,
// which comes further down.
GivenOptions pattern_words(const std::vector<std::string>& words);

// A recipe holds the pattern's options and nothing else.
GivenOptions recipe_options(const std::string& path, const RecipeReader& read_recipe) {
    const std::string where = "--from " + path + ": ";
    std::optional<std::string> text;
    // Failures of the reader, such as a file that cannot be opened, become usage errors that start
    // with "--from" and the path. A picture that was read but holds no recipe arrives as nullopt
    // and gets a message of its own.
    try {
        text = read_recipe(path);
    } catch (const std::runtime_error& e) {
        throw RenderUsageError(where + e.what());
    }
    if (!text) throw RenderUsageError(where + "the picture has no MUSTRINA recipe");
    const std::string invalid = where + "the recipe is not valid: ";
    GivenOptions g;
    // Errors from splitting, from the options and from their values all gain the prefix, the empty
    // recipe's too: "--from p.png: the recipe is not valid: it is empty". Two handlers are needed
    // because std::invalid_argument is a logic_error and RenderUsageError a runtime_error, with no
    // closer common base than std::exception.
    try {
        const std::vector<std::string> words = split_recipe(*text);
        if (words.empty()) throw RenderUsageError("it is empty");
        g = pattern_words(words);
    } catch (const std::invalid_argument& e) {
        throw RenderUsageError(invalid + e.what());
    } catch (const RenderUsageError& e) {
        throw RenderUsageError(invalid + e.what());
    }
    return g;
}

// The message is one line whatever the user typed or the picture holds.
template <typename Parse>
auto in_one_line(Parse parse) {
    // Other exceptions pass through unchanged. The cleaning is done once out here, so the code
    // that builds messages may put raw file names and option texts into them.
    try {
        return parse();
    } catch (const RenderUsageError& e) {
        throw RenderUsageError(one_line(e.what()));
    }
}

// The options that make or shape an output, in the order the messages name them: the first
// one given, or none. A recipe and the window program take none of them.
const char* output_option_given(const GivenOptions& g) {
    const std::pair<bool, const char*> outputs[] = {
        {g.png.has_value(), "--png"},     {g.raw.has_value(), "--raw"},
        {g.gif.has_value(), "--gif"},     {g.frame_every.has_value(), "--frame-every"},
        {g.tempo.has_value(), "--tempo"}, {g.pdf.has_value(), "--pdf"},
        {g.paper.has_value(), "--paper"}, {g.scale.has_value(), "--scale"},
        {g.landscape, "--landscape"},     {g.quiet, "--quiet"}};
    for (const auto& [given, name] : outputs)
        if (given) return name;
    return nullptr;
}

// Options that draw a pattern and nothing else, checked.
GivenOptions pattern_words(const std::vector<std::string>& words) {
    const GivenOptions g = collect(words);
    const char* outside = output_option_given(g);
    if (!outside && g.from) outside = "--from";
    if (!outside && (g.help || g.version)) outside = g.help ? "--help" : "--version";
    if (outside) throw RenderUsageError(std::string(outside) + " has no place in a recipe");
    // A scratch request, thrown away after the check. Resolving here makes a bad value count as
    // the recipe's fault, and it does so even when the command line gives that same option and
    // would replace the value.
    RenderRequest check;
    resolve_pattern(g, check);
    return g;
}

// The recipe's options under those of the command line. --i and --tile are one choice, and so
// are --passes and --cycle: giving one of a pair replaces the recipe's choice.
GivenOptions overlay(GivenOptions recipe, const GivenOptions& given) {
    // Has to come before the copying loop. With a recipe of --tile AB and a given --i 3, the loop
    // alone would leave both set, and resolve_pattern would refuse a pair that the user never
    // gave.
    if (given.i || given.tile) recipe.i = recipe.tile = std::nullopt;
    if (given.passes || given.cycle) {
        recipe.passes = std::nullopt;
        recipe.cycle = false;
    }
    // Each text option set on the command line replaces the recipe's. One missing from this list
    // is lost as soon as --from is used, because the result starts from the recipe; a new option
    // therefore belongs here too. --from itself is left out, having done its work.
    for (auto member : {&GivenOptions::x, &GivenOptions::y, &GivenOptions::h, &GivenOptions::i,
                        &GivenOptions::tile, &GivenOptions::a, &GivenOptions::b, &GivenOptions::s,
                        &GivenOptions::passes, &GivenOptions::png, &GivenOptions::raw,
                        &GivenOptions::gif, &GivenOptions::frame_every, &GivenOptions::tempo,
                        &GivenOptions::pdf, &GivenOptions::paper, &GivenOptions::scale})
        if (given.*member) recipe.*member = given.*member;
    // Copied and not combined, as is quiet below, because pattern_words lets neither into a
    // recipe.
    recipe.landscape = given.landscape;
    // The switches are joined with "or": the command line can turn on what the recipe leaves off,
    // but has no way to turn off what the recipe has on.
    recipe.mirror = recipe.mirror || given.mirror;
    recipe.colour_off = recipe.colour_off || given.colour_off;
    recipe.cycle = recipe.cycle || given.cycle;
    recipe.quiet = given.quiet;
    return recipe;
}

RenderRequest parse_checked(const std::vector<std::string>& args, const RecipeReader& read) {
    GivenOptions g = collect(args);
    RenderRequest r;
    // Comes before the recipe is read, so --help and --version touch no file and ask for no
    // output.
    if (answers_help(g, r)) return r;
    if (g.from) {
        if (g.from->empty()) throw RenderUsageError("--from: needs a file name");
        g = overlay(recipe_options(*g.from, read), g);
    }
    resolve_pattern(g, r);
    if (!g.png && !g.raw && !g.gif && !g.pdf)
        throw RenderUsageError("no output: give --png FILE, --raw FILE, --gif FILE or --pdf FILE");
    if (g.png && g.raw) throw RenderUsageError("--png and --raw: give one of them, not both");
    for (const auto& [value, name] :
         {std::pair{&g.png, "--png"}, {&g.raw, "--raw"}, {&g.gif, "--gif"}, {&g.pdf, "--pdf"}})
        if (*value && (*value)->empty())
            throw RenderUsageError(std::string(name) + ": needs a file name");
    // One file cannot hold two outputs: the last one written would take the other's place.
    const std::pair<const std::optional<std::string>*, const char*> outputs[] = {
        {&g.gif, "--gif"}, {&g.pdf, "--pdf"}, {g.png ? &g.png : &g.raw, g.png ? "--png" : "--raw"}};
    // Compares the three pairs among GIF, PDF and picture. PNG and raw share one entry because the
    // check above has already refused them together.
    for (std::size_t a = 0; a < std::size(outputs); ++a)
        for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
            const std::optional<std::string>&first = *outputs[a].first, &second = *outputs[b].first;
            // same_output can match two different spellings of one file, and the message then
            // shows both, as in "a.gif (./a.gif)".
            if (!first || !second || !same_output(*first, *second)) continue;
            throw RenderUsageError(std::string(outputs[a].second) + " and " + outputs[b].second +
                                   ": both name " +
                                   (*first == *second ? *first : *first + " (" + *second + ")") +
                                   "; give each output a file of its own");
        }
    if (!g.gif && (g.frame_every || g.tempo))
        throw RenderUsageError(std::string(g.tempo ? "--tempo" : "--frame-every") +
                               ": only with --gif, whose frames it times");
    if (g.frame_every)
        r.frame_every =
            whole_number("--frame-every", *g.frame_every, 1, kMostPasses, "1..9223372036854775807");
    if (g.tempo)
        r.tempo = static_cast<int>(whole_number("--tempo", *g.tempo, static_cast<long>(kTempoMin),
                                                static_cast<long>(kTempoMax),
                                                range_text(kTempoMin, kTempoMax)));
    // Widened to 128 bits before multiplying, since a count near the top of a long would overflow
    // 64. The limit comes to 31,557,600,000,000 steps, so at tempo 1000 up to 31,557,600,000
    // passes are accepted. Counts from --cycle or the half period are not known yet and are not
    // tested here.
    if (g.gif && r.passes && __int128{*r.passes} * r.tempo > kLongestFilm)
        throw RenderUsageError("--gif: " + std::to_string(*r.passes) + " passes at tempo " +
                               std::to_string(r.tempo) +
                               " make a film longer than ten years; give fewer --passes or a "
                               "lower --tempo");
    if (!g.pdf && (g.paper || g.landscape))
        throw RenderUsageError(std::string(g.paper ? "--paper" : "--landscape") +
                               ": only with --pdf, whose page it sets");
    // The name must be settled here, because write_outputs in render_main.cpp dereferences
    // paper_by_name(r.paper) without a test of its own.
    if (g.paper && !paper_by_name(*g.paper))
        throw RenderUsageError(accepts_text("--paper", *g.paper, "a paper size", kPaperNames));
    if (g.scale && !g.png) throw RenderUsageError("--scale: only with --png, which it enlarges");
    // A given 1 is not the same as none: r.scale stays 0 without the option and the plain picture
    // is written, while 1 keeps the size but goes through the enlarging path, which passes a print
    // resolution.
    if (g.scale) r.scale = static_cast<int>(whole_number("--scale", *g.scale, 1, 16, "1..16"));
    if (g.paper) r.paper = *g.paper;
    r.landscape = g.landscape;
    if (g.pdf) r.pdf = *g.pdf;
    r.quiet = g.quiet;
    if (g.png) r.png = *g.png;
    if (g.raw) r.raw = *g.raw;
    if (g.gif) r.gif = *g.gif;
    return r;
}

WindowRequest parse_window_checked(const std::vector<std::string>& args, const RecipeReader& read) {
    GivenOptions g = collect(args);
    WindowRequest w;
    if (answers_help(g, w)) return w;
    const char* outside = output_option_given(g);
    // Tested on the command line's own options, before the overlay. A recipe may hold --passes or
    // --cycle, and such a picture still opens in the window; resolve_pattern below then stores
    // them in w.values.
    if (!outside && (g.passes || g.cycle)) outside = g.passes ? "--passes" : "--cycle";
    if (outside)
        throw RenderUsageError(std::string(outside) +
                               ": only mustrina-render takes it; the window runs the pattern "
                               "until a key changes it");
    w.pattern = !args.empty();
    if (g.from) {
        if (g.from->empty()) throw RenderUsageError("--from: needs a file name");
        g = overlay(recipe_options(*g.from, read), g);
    }
    resolve_pattern(g, w.values);
    return w;
}

}  // namespace

WindowRequest parse_window_options(const std::vector<std::string>& args,
                                   const RecipeReader& read_recipe) {
    return in_one_line([&] { return parse_window_checked(args, read_recipe); });
}

// Also the default reader of both parsers. A GIF keeps its recipe among its comments and a PNG
// under the keyword; nullopt from either becomes the "no MUSTRINA recipe" error in recipe_options.
std::optional<std::string> read_recipe_file(const std::string& path) {
    if (is_gif_file(path)) return recipe_in_gif_comments(read_gif_comments(path));
    return read_png_text(path, kRecipeKeyword);
}

RenderRequest parse_render_options(const std::vector<std::string>& args,
                                   const RecipeReader& read_recipe) {
    return in_one_line([&] { return parse_checked(args, read_recipe); });
}

RenderRequest parse_pattern_options(const std::vector<std::string>& words) {
    RenderRequest r;
    try {
        // Going through pattern_words gives these words the rules of a recipe, so an output option
        // or --from is refused with "has no place in a recipe". The values are resolved a second
        // time because the first result was a scratch one.
        resolve_pattern(pattern_words(words), r);
    } catch (const RenderUsageError& e) {
        throw RenderUsageError(one_line(e.what()));
    }
    return r;
}

std::int64_t set_up_pattern(Program& program, const RenderRequest& r) {
    // The order matters: path_period reads the program's state, so the pattern has to be set
    // before the period is asked for.
    start_pattern(program, r);
    program.redraw_work_area();
    const std::int64_t period = path_period(program.state());
    // --cycle and --passes cannot both be set in a request that came through resolve_pattern. The
    // half is a whole-number division, so a period of 9 gives 4 passes.
    return r.cycle ? period : r.passes ? *r.passes : period / 2;
}

long default_frame_every(long passes, int tempo) {
    constexpr long kMostFrames = 300;
    constexpr long kShortestFrame = 2000;  // 2 hundredths of a second in steps of 10 us
    // Rounds up without adding to passes first, which could overflow near the largest count. 1000
    // passes give 3 + 1 = 4 passes a frame, about 250 frames.
    const long for_count = passes / kMostFrames + (passes % kMostFrames != 0);
    // The fewest passes that last 2000 steps, rounded up: at tempo 700 that is 2699 / 700 = 3
    // passes, or 2100 steps. The tempo must be above 0, as it is the divisor.
    const long for_length = (kShortestFrame + tempo - 1) / tempo;
    // The larger need wins: 1000 passes at tempo 700 ask for 4 by count and 3 by length, so a
    // frame comes every 4 passes. With 0 passes the count asks for 0, and the result is still at
    // least 1.
    return std::max({1L, for_count, for_length});
}

}  // namespace mustrina
