// mustrina-replay: runs the whole program on the headless host from a key script.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/program.h"
#include "host/pdf_printer.h"
#include "host/printer_devices.h"
#include "run/replay.h"

using namespace mustrina;

namespace {

const char* kUsage = R"(Usage: mustrina-replay [options] SCRIPT

Runs MUSTRINA on a virtual clock from a key script: deterministic, and much faster than real time.

  --time HH:MM:SS.cc   time of day at the start (default 12:00:00.00); it seeds the random colours
  --sound-log FILE     one line per part queued to the tone generator:
                       "<start time in seconds since the run began> <frequency in Hz, 0 for silence> <periods>"
  --printer WHERE      where the printer's bytes go (by default nowhere: every byte fails with 68):
                         FILE or file:FILE       appended to the file
                         /dev/...                a printer device, such as /dev/lp0 or /dev/usb/lp0
                         command:PROGRAM ARG...  the standard input of that program, started
                                                 without a shell (words split at blanks), once
                                                 for each printout
                         pdf:FOLDER              each printout as a PDF page file in FOLDER,
                                                 mustrina-page-001.pdf and up, never overwriting
                         pdf-command:PROGRAM ARG...
                                                 each printout as a PDF on the standard input of
                                                 that program, started as for command: (for
                                                 example pdf-command:lp)
  --printer-fault NUMBER@BYTE
                       the printer fails once with NUMBER (24, 25, 27, 57 or 68) when it is about
                       to send the byte at offset BYTE (from 0) of the run's printer output;
                       may be given more than once (faults at one offset fire one per attempt)
  --version            the version
  --help               this text

Script: one command per line; blank lines and lines that start with # are ignored.
  wait SECONDS         let the program run that long on the virtual clock
  key NAME             one key typed now: a character (a, A, 7, ä ...), or Esc, Enter, Space,
                       Backspace, Tab, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
                       F1..F12, each with the prefixes Shift+, Ctrl+ and Alt+ giving what a PC
                       keyboard gives (Ctrl+A is byte 1; Alt+F1 is byte 0 and scan code 104);
                       "byte N" for one byte; "ext N" for byte 0 and scan code N
  type TEXT            each character of the rest of the line typed as a key, one after another
  shot FILE            the screen now: FILE ending in .png as an indexed PNG, any other name as
                       307,200 raw colour indices
  state FILE           the program state now, as JSON
  end                  end the run, as the end of the script does
)";

// The replay's --printer: the forms of the printer setting, except that a plain path outside
// /dev is a file to append to, as it always was here.
std::unique_ptr<PrinterDevice> replay_printer(const std::string& where) {
    for (const char* form : {"file:", "command:", "pdf:", "pdf-command:", "/dev/"})
        if (where.starts_with(form)) return make_printer_with_pdf(where);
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

}  // namespace

int main(int argc, char** argv) {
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
    app.add_flag("--help", help);
    bool version = false;
    app.add_flag("--version", version);
    app.add_option("SCRIPT", script_path);
    std::int64_t tod = 0;
    std::vector<PrinterFault> faults;
    std::unique_ptr<PrinterDevice> printer;
    try {
        app.parse(argc, argv);
        if (help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (version) {
            std::printf("mustrina-replay %s\n", MUSTRINA_VERSION);
            return 0;
        }
        if (script_path.empty()) throw std::invalid_argument("no SCRIPT given");
        tod = parse_time_of_day(time_text);
        for (const std::string& f : fault_texts) faults.push_back(parse_printer_fault(f));
        if (!printer_path.empty()) printer = replay_printer(printer_path);
    } catch (const CLI::ParseError& e) {
        std::cerr << "mustrina-replay: " << e.what() << " (see --help)\n";
        return 2;
    } catch (const std::invalid_argument& e) {
        std::cerr << "mustrina-replay: " << e.what() << " (see --help)\n";
        return 2;
    }

    std::ifstream in(script_path, std::ios::binary);
    if (!in) {
        std::cerr << "mustrina-replay: cannot read " << script_path << "\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ScriptCommand> commands;
    try {
        commands = parse_script(text.str());
    } catch (const ScriptError& e) {
        std::cerr << "mustrina-replay: " << script_path << ": " << e.what() << "\n";
        return 2;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(nullptr, std::fclose);
    if (!sound_log.empty()) {
        log.reset(std::fopen(sound_log.c_str(), "w"));
        if (!log) {
            std::cerr << "mustrina-replay: cannot write " << sound_log << "\n";
            return 1;
        }
    }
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
            std::fprintf(log.get(), "%.6f %d %d\n", seconds_from_ticks(part.start), part.frequency,
                         part.periods);
        };
    replay.load(commands);

    bool ended_early = false;
    try {
        ended_early = replay.run();
    } catch (const std::exception& e) {
        std::cerr << "mustrina-replay: " << e.what() << "\n";
        return 1;
    }
    if (ended_early)
        std::cerr << "mustrina-replay: the program ended at " << seconds_from_ticks(replay.host.now())
                  << " s, before the script did; the rest of the script was not run\n";
    return 0;
}
