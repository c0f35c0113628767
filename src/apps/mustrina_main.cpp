// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// mustrina: the program itself, in a window, with keyboard and sound; started, if asked, with a
// pattern given as mustrina-render takes it.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "engine/program.h"
#include "host/files/image_files.h"
#include "host/printers/printer_devices.h"
#include "host/printers/printer_forms.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/window_settings.h"
#include "host/terminal_text.h"
#include "pattern/pattern_setup.h"
#include "pattern/recipe.h"
#include "pattern/state_json.h"

using namespace mustrina;

namespace {

// Starts the program in a window and turns each way of ending into an exit status. main takes the
// options first, and help or version ends there; then it reads the window settings and the printer
// from the environment. Host, machine and program are built on one another, in that order, and the
// host gets callbacks that read the program's state for pictures, recordings and the state file.
// Control then stays in program.run(). The status is 0 after a normal end, 1 when the host or
// program throws, and 2 for options that are not accepted.
const char* kUsage = R"(Usage: mustrina [-h | --help | -V | --version]
       mustrina [--from PICTURE] [--x N] [--y N] [--h N] [--i N | --tile TEXT] [--a N] [--b N]
                [--s N] [--mirror] [--colour-off] [--]

MUSTRINA, the generator of lace patterns, in a window. Without options it starts as it always
did; with them, the pattern they give (a picture's recipe, the values as mustrina-render takes
them) starts once the intro is left, as if typed into the dialog.

Keys of the program (F1 shows them in the program too):
  Esc            end
  Backspace      clear the pattern
  Cursor down/up slower / faster
  F1             help
  M              hide or show the menu strip
  D              print the value list (see MUSTRINA_PRINTER)
  F              colour on / off
  P              pause (Space then opens the dialog)
  K              click at the walls on / off
  T              tips, then new values
  Space          new values: X, Y, H, Farbe I, Farbe A, Ballgr., Segment in turn, each ended
                 by Enter (a text as Farbe I fills the ball with its tile)
  I              info
  S              mirror on / off
Keys of the window itself:
  Alt+Enter      desktop fullscreen and back
  Print Screen   saves the screen as an indexed PNG (640 x 480, the 16 colours) under a new
                 numbered name, mustrina-001.png and up; the picture carries its recipe
                 (mustrina-render --from draws its pattern again)
  Scroll Lock    (or Shift+Print Screen) starts recording the screen as an animated GIF,
                 mustrina-001.gif and up, and ends it; the title says so meanwhile. A
                 picture or a film appears under its name only when it is whole; a
                 recording that cannot be written (a full disk) stops, says why in the
                 title and on standard error, and leaves nothing behind
  closing the window, Ctrl+C, SIGTERM or SIGHUP end the program as Escape does (a
                 recording is saved whole first)

)";

// Every form of MUSTRINA_PRINTER, from the one table of the forms.
std::string printer_forms_help() {
    constexpr std::size_t kTextColumn = 29;
    std::string out = std::string("Printers for key D (MUSTRINA_PRINTER=WHERE, default ") +
                      kDefaultPrinter + "). After each\nprintout the title says where it " +
                      "went; a failure names the printer there and on\nstandard error.\n";
    for (const PrinterForm& form : kPrinterForms) {
        std::string line = "  " + std::string(form.usage);
        std::string_view text = form.description;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            // A usage that reaches the text column gets a line to itself: with the two leading
            // spaces that happens from 27 characters on. A shorter one shares its line with the
            // first line of the description.
            if (line.size() >= kTextColumn) {
                out += line + "\n";
                line.clear();
            }
            // Pads the usage on the first line; on later lines the string is empty, so this makes
            // the whole indent.
            line.resize(kTextColumn, ' ');
            out += line + std::string(text.substr(0, end)) + "\n";
            line.clear();
            // Without a newline the rest is the last line and all of it is removed; adding 1 to
            // npos would wrap to 0 and the loop would never end.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    WindowRequest request;
    // Comes before anything is opened, so a mistyped option ends the run without a window or a
    // printer.
    if (!parse_or_say("mustrina", request, [&] {
            return parse_window_options(std::vector<std::string>(argv + 1, argv + argc));
        }))
        return 2;
    // Help is tested before the version, so it wins when both are set. Both return before the
    // environment is read.
    if (request.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kWindowSettingsHelp, stdout);
        std::fputs("\n", stdout);
        std::fputs(printer_forms_help().c_str(), stdout);
        return 0;
    }
    if (request.version) {
        std::printf("mustrina %s\n", MUSTRINA_VERSION);
        return 0;
    }

    std::vector<std::string> messages;
    // Messages do not stop the start: they go to standard error, and the program runs with the
    // settings returned.
    const WindowSettings settings =
        read_window_settings([](const char* name) { return std::getenv(name); }, messages);
    for (const std::string& m : messages) std::cerr << "mustrina: " << one_line(m) << "\n";

    // Every printout says where it went, and every failure which printer failed, in the title
    // and on standard error.
    std::string setting = printer_setting([](const char* name) { return std::getenv(name); });
    std::unique_ptr<PrinterDevice> device;
    // Only a refused setting falls back to the default printer.
    try {
        device = make_printer(setting);
    } catch (const std::invalid_argument& e) {
        std::cerr << "mustrina: MUSTRINA_PRINTER: " << one_line(e.what()) << "; using "
                  << kDefaultPrinter << "\n";
        // The setting is replaced along with the device, so that later reports name the printer
        // really in use and not the refused one.
        setting = kDefaultPrinter;
        device = make_printer(setting);
    }
    // Created outside the try block below, so it outlives the machine, which gets only a plain
    // pointer to it.
    auto printer = std::make_unique<ReportingPrinter>(std::move(device), setting);

    try {
        // The order matters: machine refers to host, and program to machine, and they are
        // destroyed in reverse.
        SdlHost host(settings);
        Machine machine(host, printer.get());
        ProgramOptions options;
        if (request.pattern) {
            const RenderRequest& r = request.values;
            const PatternSetup setup{
                .values = r.values, .mirror = r.mirror, .colour_off = r.colour_off};
            // The setup is captured by copy, because the local one is gone when this block ends,
            // well before run() calls for it.
            options.after_start_up = [setup](Program& p) { start_pattern(p, setup); };
        }
        Program program(machine, options);
        // Captured by reference, so each picture carries the values at the moment it is saved, not
        // those at the start. The callbacks on host refer to program, which is destroyed first, so
        // they are good only while this block runs.
        host.picture_texts = [&] {
            return picture_texts(program.state(), std::string("mustrina ") + MUSTRINA_VERSION);
        };
        host.recording_comment = [&] { return gif_recipe_comment(program.state()); };
        // Without a state file the callback stays unset, and no state is written.
        if (!settings.state_file.empty()) {
            host.on_key_wait = [&] {
                // A failed write is reported and swallowed here; otherwise it would leave through
                // run() and end the program. The next key wait tries again.
                try {
                    write_output(settings.state_file, state_json(program.state()));
                } catch (const std::exception& e) {
                    std::cerr << "mustrina: " << one_line(e.what()) << "\n";
                }
            };
        }
        program.run();
    } catch (const NoDisplay& e) {
        std::cerr << "mustrina: " << one_line(e.what())
                  << "; for use without a display see mustrina-render and mustrina-replay\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "mustrina: " << one_line(e.what()) << "\n";
        return 1;
    }
    return 0;
}
