// mustrina: the program itself, in a window, with keyboard and sound.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/program.h"
#include "host/files/image_files.h"
#include "host/printers/printer_devices.h"
#include "host/printers/printer_forms.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/window_settings.h"
#include "host/terminal_text.h"
#include "pattern/recipe.h"
#include "pattern/state_json.h"

using namespace mustrina;

namespace {

const char* kUsage = R"(Usage: mustrina [-h | --help | -V | --version]

MUSTRINA, the generator of lace patterns, in a window. It takes no arguments; the keys are
explained in the program (F1). Keys of the window itself:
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"mustrina"};
    app.set_help_flag();
    bool help = false, version = false;
    app.add_flag("-h,--help", help);
    app.add_flag("-V,--version", version);
    app.allow_extras();
    try {
        app.parse(argc, argv);
        std::vector<std::string> extra = app.remaining();
        if (const auto end = std::find(extra.begin(), extra.end(), "--"); end != extra.end())
            extra.erase(end);
        if (!extra.empty()) throw CLI::ExtrasError(extra);
    } catch (const CLI::ParseError& e) {
        std::cerr << "mustrina: " << one_line(e.what()) << " (see --help)\n";
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        std::fputs(kWindowSettingsHelp, stdout);
        return 0;
    }
    if (version) {
        std::printf("mustrina %s\n", MUSTRINA_VERSION);
        return 0;
    }

    std::vector<std::string> messages;
    const WindowSettings settings =
        read_window_settings([](const char* name) { return std::getenv(name); }, messages);
    for (const std::string& m : messages) std::cerr << "mustrina: " << one_line(m) << "\n";

    std::unique_ptr<PrinterDevice> printer;
    try {
        printer = make_printer(printer_setting([](const char* name) { return std::getenv(name); }));
    } catch (const std::invalid_argument& e) {
        std::cerr << "mustrina: MUSTRINA_PRINTER: " << one_line(e.what()) << "; using "
                  << kDefaultPrinter << "\n";
        printer = make_printer(kDefaultPrinter);
    }

    try {
        SdlHost host(settings);
        Machine machine(host, printer.get());
        Program program(machine);
        host.picture_texts = [&] {
            return picture_texts(program.state(), std::string("mustrina ") + MUSTRINA_VERSION);
        };
        if (!settings.state_file.empty()) {
            host.on_key_wait = [&] {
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
