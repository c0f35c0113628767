// mustrina-render: renders a pattern exactly as the program shows it, without a window; as a
// picture that carries its recipe, raw colour indices, or its growth as an animated GIF.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "engine/program.h"
#include "host/files/gif_files.h"
#include "host/files/image_files.h"
#include "host/files/output_file.h"
#include "host/headless/headless_host.h"
#include "host/terminal_text.h"
#include "pattern/pattern_setup.h"
#include "pattern/recipe.h"
#include "platform/failure.h"
#include "run/build_up.h"

using namespace mustrina;

int main(int argc, char** argv) {
    remove_outputs_on_signals();
    RenderRequest r;
    try {
        r = parse_render_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const RenderUsageError& e) {
        std::cerr << "mustrina-render: " << one_line(e.what()) << " (see --help)\n";
        return 2;
    }
    if (r.help) {
        std::fputs(render_usage().c_str(), stdout);
        return 0;
    }
    if (r.version) {
        std::printf("mustrina-render %s\n", MUSTRINA_VERSION);
        return 0;
    }

    HeadlessHost host;
    Machine machine(host);
    Program program(machine, ProgramOptions{.intro = false});
    std::int64_t passes = 0;
    try {
        // The film's file first: one that cannot be written is known before the passes run.
        std::unique_ptr<GifWriter> gif;
        if (!r.gif.empty()) gif = std::make_unique<GifWriter>(r.gif);
        program.start_up();
        passes = set_up_pattern(program, r);
        if (gif)
            record_build_up(program, passes,
                            r.frame_every ? *r.frame_every : default_frame_every(passes, r.tempo),
                            r.tempo, *gif);
        else
            run_passes(program, passes);
    } catch (const Failure& f) {
        std::cerr << "mustrina-render: the pattern failed with error " << f.kind << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "mustrina-render: " << one_line(e.what()) << "\n";
        return 1;
    }

    try {
        if (!r.png.empty())
            write_png(
                r.png, machine.screen.pixels(), kScreenWidth, kScreenHeight,
                picture_texts(program.state(), std::string("mustrina-render ") + MUSTRINA_VERSION));
        else if (!r.raw.empty())
            write_raw(r.raw, machine.screen.pixels(), kScreenWidth, kScreenHeight);
    } catch (const std::exception& e) {
        std::cerr << "mustrina-render: " << one_line(e.what()) << "\n";
        return 1;
    }
    if (!r.quiet) {
        // Standard output may be the picture itself: then the count goes where messages go.
        const bool picture_on_stdout = (!r.png.empty() && same_output(r.png, "-")) ||
                                       (!r.raw.empty() && same_output(r.raw, "-")) ||
                                       (!r.gif.empty() && same_output(r.gif, "-"));
        std::fprintf(picture_on_stdout ? stderr : stdout, "passes: %lld\n",
                     static_cast<long long>(passes));
    }
    return 0;
}
