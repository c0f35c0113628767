// mustrina-render: renders a pattern exactly as the program shows it, without a window.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/program.h"
#include "host/headless_host.h"
#include "host/image_files.h"
#include "platform/cp437.h"
#include "platform/failure.h"

using namespace mustrina;

namespace {

const char* kUsage = R"(Usage: mustrina-render [options] (--png FILE | --raw FILE)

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
  --help                  this text

Prints "passes: N" on standard output. Exit status 2 for bad input, 1 when the output cannot be
written.
)";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long whole_number(const std::string& option, const std::string& text, long lo, long hi,
                  const std::string& accepts) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = i < text.size();
    for (std::size_t j = i; j < text.size(); ++j) digits = digits && text[j] >= '0' && text[j] <= '9';
    if (!digits)
        throw UsageError(option + ": '" + text + "' is not a whole number; it accepts " + accepts);
    long value;
    try {
        value = std::stol(text);
    } catch (const std::out_of_range&) {
        throw UsageError(option + ": " + text + " is out of range; it accepts " + accepts);
    }
    if (value < lo || value > hi)
        throw UsageError(option + ": " + text + " is out of range; it accepts " + accepts);
    return value;
}

struct Request {
    float x = 8, y = 8, h = 0, i = 4, a = 14, b = 22, s = 22;
    std::string tile;
    bool mirror = false;
    bool colour_off = false;
    std::optional<long> passes;
    bool cycle = false;
    std::string png, raw;
};

Request parse(int argc, char** argv) {
    CLI::App app{"mustrina-render"};
    app.set_help_flag();
    std::optional<std::string> x, y, h, i, tile, a, b, s, passes, png, raw;
    bool mirror = false, colour_off = false, cycle = false, help = false;
    auto opt = [&](const char* name, std::optional<std::string>& target) {
        app.add_option(name, target)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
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
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        if (what.find("not expected") != std::string::npos || dynamic_cast<const CLI::ExtrasError*>(&e))
            throw UsageError("unknown option or argument: " + what.substr(what.find(':') + 1));
        throw UsageError(what);
    }
    Request r;
    if (help) {
        std::fputs(kUsage, stdout);
        std::exit(0);
    }
    auto count_of = [&](const char* name) { return app.count(name); };
    for (const char* name : {"--mirror", "--colour-off", "--cycle", "--help"})
        if (count_of(name) > 1) throw UsageError(std::string(name) + ": given more than once");

    if (x) r.x = whole_number("--x", *x, 1, 40, "1..40");
    if (y) r.y = whole_number("--y", *y, 1, 40, "1..40");
    if (h) r.h = whole_number("--h", *h, 0, 20, "0..20");
    if (i && tile) throw UsageError("--i and --tile: give one of them, not both");
    if (i) r.i = whole_number("--i", *i, 0, 15, "0..15");
    if (tile) {
        auto bytes = utf8_to_cp437(*tile);
        if (!bytes)
            throw UsageError("--tile: '" + *tile +
                             "' has a character outside code page 437; it accepts 3..12 "
                             "characters of code page 437");
        if (bytes->size() < 3 || bytes->size() > 12)
            throw UsageError("--tile: '" + *tile + "' has " + std::to_string(bytes->size()) +
                             " characters; it accepts 3..12 characters of code page 437");
        r.tile = *bytes;
    }
    if (a) r.a = whole_number("--a", *a, 1, 15, "1..15");
    if (b) r.b = whole_number("--b", *b, 5, 22, "5..22");
    if (s) r.s = whole_number("--s", *s, 1, 22, "1..22");
    if (passes && cycle) throw UsageError("--passes and --cycle: give one of them, not both");
    if (passes) r.passes = whole_number("--passes", *passes, 0, 2'000'000'000L, "0..2000000000");
    if (!png && !raw) throw UsageError("no output: give --png FILE or --raw FILE");
    if (png && raw) throw UsageError("--png and --raw: give one of them, not both");
    if (png) r.png = *png;
    if (raw) r.raw = *raw;
    r.mirror = mirror;
    r.colour_off = colour_off;
    r.cycle = cycle;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    Request r;
    try {
        r = parse(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "mustrina-render: " << e.what() << " (see --help)\n";
        return 2;
    }

    HeadlessHost host;
    Machine machine(host);
    Program program(machine, ProgramOptions{.intro = false});
    ProgramState& st = program.state();
    std::int64_t passes = 0;
    try {
        program.start_up();
        st.param_x = r.x;
        st.param_y = r.y;
        st.param_h = r.h;
        st.param_b = r.b;
        st.param_s = r.s;
        st.colour_i = r.i;
        st.colour_a = r.a;
        st.saved_i = r.i;
        st.saved_a = r.a;
        st.tile_text = r.tile;
        st.mirror_on = r.mirror ? 1 : 0;
        if (r.colour_off) {
            st.colour_off = 1;
            st.colour_i = 0;
            st.colour_a = 7;
        }
        program.build_ball_sprite();
        program.redraw_work_area();

        const std::int64_t period = path_period(st);
        passes = r.cycle ? period : r.passes ? *r.passes : period / 2;
        for (std::int64_t n = 0; n < passes; ++n) {
            ++st.passes;
            try {
                program.step_and_stamp();
            } catch (const Failure&) {
                // As in the program: the stamp that does not fit is missing, and the error panel
                // puts back what it covered.
            }
        }
    } catch (const Failure& f) {
        std::cerr << "mustrina-render: the pattern failed with error " << f.kind << "\n";
        return 1;
    }

    try {
        if (!r.png.empty())
            write_png(r.png, machine.screen.pixels(), kScreenWidth, kScreenHeight);
        else
            write_raw(r.raw, machine.screen.pixels(), kScreenWidth, kScreenHeight);
    } catch (const std::exception& e) {
        std::cerr << "mustrina-render: " << e.what() << "\n";
        return 1;
    }
    std::printf("passes: %lld\n", static_cast<long long>(passes));
    return 0;
}
