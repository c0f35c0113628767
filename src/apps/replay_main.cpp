// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// mustrina-replay: runs the whole program on the headless host from a key script.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "apps/render_cli.h"
#include "engine/program.h"
#include "host/files/output_file.h"
#include "host/printers/printer_devices.h"
#include "host/printers/printer_forms.h"
#include "host/terminal_text.h"
#include "run/replay.h"

using namespace mustrina;

namespace {

const std::string kUsageHead = R"(Usage: mustrina-replay [options] SCRIPT

Runs MUSTRINA on a virtual clock from a key script: deterministic, and much faster than real time.

  --time HH:MM:SS.cc   time of day at the start (default 12:00:00.00); it seeds the random colours
  --sound-log FILE     one line per part queued to the tone generator:
                       "<start time in seconds since the run began> <frequency in Hz, 0 for silence> <periods>"
  --printer WHERE      where the printer's bytes go (by default nowhere: every byte fails with 68):
)";

const std::string kUsageTail = R"(  --printer-fault NUMBER@BYTE
                       the printer fails once with NUMBER (24, 25, 27, 57 or 68) when it is about
                       to send the byte at offset BYTE (from 0) of the run's printer output;
                       may be given more than once (faults at one offset fire one per attempt)
  -V, --version        the version
  -h, --help           this text
  --                   the end of the options: what follows is the SCRIPT
SCRIPT - reads the script from standard input.

Script: one command per line; blank lines and lines that start with # are ignored.
  wait SECONDS         let the program run that long on the virtual clock
  key NAME             one key typed now: a character (a, A, 7, ä ...), or Esc, Enter, Space,
                       Backspace, Tab, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
                       F1..F12, each with the prefixes Shift+, Ctrl+ and Alt+ giving what a PC
                       keyboard gives (Ctrl+A is byte 1; Alt+F1 is byte 0 and scan code 104);
                       "byte N" for one byte; "ext N" for byte 0 and scan code N
  type TEXT            each character of the rest of the line typed as a key, one after another
  shot FILE            the screen now: FILE ending in .png as an indexed PNG that carries the
                       recipe of the pattern in the work area (mustrina-render --from FILE draws
                       it again), any other name as 307,200 raw colour indices
  state FILE           the program state now, as JSON
  record FILE          from now on, what the screen shows as an animated GIF: a frame at each
                       moment the program presents the screen (when it begins to wait), at
                       most 50 a second
  stop                 end the recording; without it, it ends with the run
  end                  end the run, as the end of the script does
A script has at most 1,048,576 bytes and a line at most 4,096; its waits add up to at most
1,000,000,000 seconds.

Every FILE appears whole under its name or not at all (a link at the name is written through, as
"> FILE" in a shell writes it; a device or a pipe is written in place; - is standard output).

Exit status 2 for a bad option or script (nothing runs then), 1 when a file cannot be written;
SIGINT, SIGTERM and SIGHUP remove what was not finished and end it with 130, 143 and 129.
)";

// The printer's forms as --help lists them: the form, then its description from column 50
// (on a line of its own below a longer form). A plain path is a file here.
std::string usage_text() {
    constexpr std::size_t kFormColumn = 25, kTextColumn = 49;
    std::string out = kUsageHead;
    for (const PrinterForm& form : kPrinterForms) {
        std::string line(kFormColumn, ' ');
        line += (form.prefix == "file:" ? "FILE or " : "") + std::string(form.usage);
        std::string_view text = form.description;
        bool first = true;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            if (first && line.size() >= kTextColumn) {
                out += line + "\n";
                line.clear();
            }
            line.resize(kTextColumn, ' ');
            out += line + std::string(text.substr(0, end)) + "\n";
            line.clear();
            text.remove_prefix(end + 1);
            first = false;
        }
    }
    return out + kUsageTail;
}

// The replay's --printer: the forms of the printer setting, except that a plain path outside
// /dev is a file to append to, as it always was here.
std::unique_ptr<PrinterDevice> replay_printer(const std::string& where) {
    if (printer_form(where)) return make_printer(where);
    return make_printer("file:" + where);
}

std::int64_t parse_time_of_day(const std::string& text) {
    int h, m, s, c;
    char tail;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &c, &tail) != 4 ||
        text.size() != 11 || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0 || c < 0)
        throw std::invalid_argument("--time: '" + text + "' is not a time HH:MM:SS.cc");
    return ((h * 60 + m) * 60 + s) * 100LL + c;
}

// Every message is one line: what came from the command line or the script is shown escaped.
void complain(const std::string& message) {
    std::cerr << "mustrina-replay: " << one_line(message) << "\n";
}

// The whole script, or an error message: a folder or another file that cannot be read is bad
// input. Reading stops one byte past the size a script may have, so that an endless file is
// refused rather than read for ever; parse_script names the line where the limit lies.
std::optional<std::string> read_script(const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
        path == "-" ? stdin : std::fopen(path.c_str(), "rb"),
        path == "-" ? [](std::FILE*) { return 0; } : std::fclose);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    while (text.size() <= kMaxScriptBytes) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, in.get());
        text.append(buf, n);
        if (n < sizeof buf) break;
    }
    if (std::ferror(in.get())) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    remove_outputs_on_signals();
    CLI::App app{"mustrina-replay"};
    app.set_help_flag();
    std::string time_text = "12:00:00.00", sound_log, printer_path, script_path;
    bool help = false;
    app.add_option("--time", time_text)->expected(1);
    app.add_option("--sound-log", sound_log)->expected(1);
    app.add_option("--printer", printer_path)->expected(1);
    std::vector<std::string> fault_texts;
    // One value per occurrence, so that the script after it stays the script.
    app.add_option("--printer-fault", fault_texts)->allow_extra_args(false);
    app.add_flag("-h,--help", help);
    bool version = false;
    app.add_flag("-V,--version", version);
    app.add_option("SCRIPT", script_path);
    // What is left over is reported below, in the order given.
    app.allow_extras();
    std::int64_t tod = 0;
    std::vector<PrinterFault> faults;
    std::unique_ptr<PrinterDevice> printer;
    try {
        app.parse(argc, argv);
        if (help) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (version) {
            std::printf("mustrina-replay %s\n", MUSTRINA_VERSION);
            return 0;
        }
        // "--" ends the options (the script may be named "-x"); it is no argument of its own.
        if (const std::string list = words_left_over(app.remaining()); !list.empty())
            throw std::invalid_argument("unknown option or argument: " + list);
        if (script_path.empty()) throw std::invalid_argument("no SCRIPT given");
        tod = parse_time_of_day(time_text);
        for (const std::string& f : fault_texts) faults.push_back(parse_printer_fault(f));
        if (!printer_path.empty()) printer = replay_printer(printer_path);
    } catch (const CLI::ParseError& e) {
        complain(std::string(e.what()) + " (see --help)");
        return 2;
    } catch (const std::invalid_argument& e) {
        complain(std::string(e.what()) + " (see --help)");
        return 2;
    }

    std::string read_error;
    const std::optional<std::string> text = read_script(script_path, read_error);
    if (!text) {
        complain(read_error);
        return 2;
    }
    std::vector<ScriptCommand> commands;
    try {
        commands = parse_script(*text);
    } catch (const ScriptError& e) {
        complain(script_path + ": " + e.what());
        return 2;
    }

    // The log is an output like the others: it appears whole when the run is over.
    std::unique_ptr<OutputFile> log;
    if (!sound_log.empty()) {
        try {
            log = std::make_unique<OutputFile>(sound_log);
        } catch (const OutputError& e) {
            complain(e.what());
            return 1;
        }
    }
    // A log line that cannot be written ends the run: a log with a gap would mislead.
    const auto log_failed = [&] {
        return std::runtime_error("cannot write " + sound_log + ": " +
                                  std::strerror(errno ? errno : EIO));
    };
    // Faults without a printer fail in front of the missing printer that is there by default.
    MissingPrinter missing;
    std::unique_ptr<FaultyPrinter> faulty;
    if (!faults.empty())
        faulty = std::make_unique<FaultyPrinter>(
            printer ? *printer : static_cast<PrinterDevice&>(missing), faults);

    ReplayOptions options;
    options.time_of_day_hundredths = tod;
    options.printer = faulty ? faulty.get() : printer.get();
    Replay replay(options);
    if (log)
        replay.host.on_tone = [&](const TonePart& part) {
            if (std::fprintf(log->stream(), "%.6f %d %d\n", seconds_from_ticks(part.start),
                             part.frequency, part.periods) < 0)
                throw log_failed();
        };
    try {
        replay.load(commands);
    } catch (const ScriptError& e) {
        complain(script_path + ": " + e.what());
        return 2;
    }

    bool ended_early = false;
    try {
        ended_early = replay.run();
        if (log) log->commit();
    } catch (const std::exception& e) {
        complain(e.what());
        return 1;
    }
    // Keys typed at the moment the program takes one in its loop are thrown away with the
    // type-ahead, as on the PC; the script's author is told where.
    for (const Replay::DiscardedKeys& d : replay.discarded_keys())
        complain("line " + std::to_string(d.line) + ": " + std::to_string(d.keys) +
                 (d.keys == 1 ? " key typed there was" : " keys typed there were") +
                 " discarded: the program empties its type-ahead whenever its "
                 "loop takes a key; give them a wait of their own after the key before them");
    if (ended_early) {
        std::ostringstream at;
        at << seconds_from_ticks(replay.host.now());
        complain("the program ended at " + at.str() +
                 " s, before the script did; the rest of the script was not run");
    }
    return 0;
}
