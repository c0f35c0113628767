#include "apps/render_cli.h"

#include <CLI/CLI.hpp>

#include "host/terminal_text.h"
#include "platform/cp437.h"

namespace mustrina {

const char* const kRenderUsage = R"(Usage: mustrina-render [options] (--png FILE | --raw FILE)

Renders a MUSTRINA pattern: the whole screen after start-up (without the intro) with these values
set and the sprite rebuilt, then N passes of the animation with no key pressed.

  --x N  --y N  --h N     X 1..40, Y 1..40, H 0..20            (defaults 8, 8, 0)
  --i N | --tile TEXT     Farbe I 0..15 (default 4), or a tile text of 3..12 characters
  --a N                   Farbe A 1..15                        (default 14)
  --b N  --s N            Ballgr. 5..22, Segment 1..22         (defaults 22, 22; S may exceed B)
  --mirror                the mirror switch on
  --colour-off            the colour switch off: the ball gets Farbe I 0 and Farbe A 7
  --passes N              run N passes (N >= 0); without it: P div 2, half a period
  --cycle                 run one full period of the path: P passes, P the smallest number above 0
                          for which the position and directions after pass P + 1 equal those
                          after pass 1
  --png FILE              indexed PNG, 640 x 480, with the screen's 16-colour palette
  --raw FILE              307,200 bytes, one colour index per pixel, row by row from (0,0)
  --version               the version
  --help                  this text

Prints "passes: N" on standard output. Exit status 2 for bad input, 1 when the output cannot be
written.
)";

namespace {

long whole_number(const std::string& option, const std::string& text, long lo, long hi,
                  const std::string& accepts) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = i < text.size();
    for (std::size_t j = i; j < text.size(); ++j)
        digits = digits && text[j] >= '0' && text[j] <= '9';
    if (!digits)
        throw RenderUsageError(option + ": '" + text + "' is not a whole number; it accepts " +
                               accepts);
    long value;
    try {
        value = std::stol(text);
    } catch (const std::out_of_range&) {
        throw RenderUsageError(option + ": " + text + " is out of range; it accepts " + accepts);
    }
    if (value < lo || value > hi)
        throw RenderUsageError(option + ": " + text + " is out of range; it accepts " + accepts);
    return value;
}

RenderRequest parse_checked(const std::vector<std::string>& args);

}  // namespace

RenderRequest parse_render_options(const std::vector<std::string>& args) {
    // The message is one line whatever the user typed.
    try {
        return parse_checked(args);
    } catch (const RenderUsageError& e) {
        throw RenderUsageError(one_line(e.what()));
    }
}

namespace {

RenderRequest parse_checked(const std::vector<std::string>& args) {
    CLI::App app{"mustrina-render"};
    app.set_help_flag();
    std::optional<std::string> x, y, h, i, tile, a, b, s, passes, png, raw;
    bool mirror = false, colour_off = false, cycle = false, help = false;
    auto opt = [&](const char* name, std::optional<std::string>& target) {
        app.add_option(name, target)
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    };
    opt("--x", x);
    opt("--y", y);
    opt("--h", h);
    opt("--i", i);
    opt("--tile", tile);
    opt("--a", a);
    opt("--b", b);
    opt("--s", s);
    opt("--passes", passes);
    opt("--png", png);
    opt("--raw", raw);
    app.add_flag("--mirror", mirror)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_flag("--colour-off", colour_off)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_flag("--cycle", cycle)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.add_flag("--help", help);
    bool version = false;
    app.add_flag("--version", version);
    // What is left over is reported here, in the order given (CLI11's own message lists it
    // backwards).
    app.allow_extras();
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw RenderUsageError(e.what());
    }
    if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
        std::string list;
        for (const std::string& word : extra) list += (list.empty() ? "" : " ") + word;
        throw RenderUsageError("unknown option or argument: " + list);
    }
    RenderRequest r;
    if (help || version) {
        r.help = help;
        r.version = version && !help;
        return r;
    }
    auto count_of = [&](const char* name) { return app.count(name); };
    for (const char* name : {"--mirror", "--colour-off", "--cycle", "--help"})
        if (count_of(name) > 1)
            throw RenderUsageError(std::string(name) + ": given more than once");

    if (x) r.x = whole_number("--x", *x, 1, 40, "1..40");
    if (y) r.y = whole_number("--y", *y, 1, 40, "1..40");
    if (h) r.h = whole_number("--h", *h, 0, 20, "0..20");
    if (i && tile) throw RenderUsageError("--i and --tile: give one of them, not both");
    if (i) r.i = whole_number("--i", *i, 0, 15, "0..15");
    if (tile) {
        auto bytes = utf8_to_cp437(*tile);
        if (!bytes)
            throw RenderUsageError("--tile: '" + *tile +
                                   "' has a character outside code page 437; it accepts 3..12 "
                                   "characters of code page 437");
        if (bytes->size() < 3 || bytes->size() > 12)
            throw RenderUsageError("--tile: '" + *tile + "' has " + std::to_string(bytes->size()) +
                                   " characters; it accepts 3..12 characters of code page 437");
        r.tile = *bytes;
    }
    if (a) r.a = whole_number("--a", *a, 1, 15, "1..15");
    if (b) r.b = whole_number("--b", *b, 5, 22, "5..22");
    if (s) r.s = whole_number("--s", *s, 1, 22, "1..22");
    if (passes && cycle) throw RenderUsageError("--passes and --cycle: give one of them, not both");
    if (passes) r.passes = whole_number("--passes", *passes, 0, 2'000'000'000L, "0..2000000000");
    if (!png && !raw) throw RenderUsageError("no output: give --png FILE or --raw FILE");
    if (png && raw) throw RenderUsageError("--png and --raw: give one of them, not both");
    if ((png && png->empty()) || (raw && raw->empty()))
        throw RenderUsageError(std::string(png ? "--png" : "--raw") + ": needs a file name");
    if (png) r.png = *png;
    if (raw) r.raw = *raw;
    r.mirror = mirror;
    r.colour_off = colour_off;
    r.cycle = cycle;
    return r;
}

}  // namespace

}  // namespace mustrina
