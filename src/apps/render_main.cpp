// mustrina-render: renders a pattern exactly as the program shows it, without a window.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "engine/program.h"
#include "run/pattern_setup.h"
#include "host/headless_host.h"
#include "host/image_files.h"
#include "platform/failure.h"

using namespace mustrina;

int main(int argc, char** argv) {
    RenderRequest r;
    try {
        r = parse_render_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const RenderUsageError& e) {
        std::cerr << "mustrina-render: " << e.what() << " (see --help)\n";
        return 2;
    }
    if (r.help) {
        std::fputs(kRenderUsage, stdout);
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
        program.start_up();
        start_pattern(program, {.values = {r.x, r.y, r.h, r.i, r.a, r.b, r.s, r.tile},
                                .mirror = r.mirror,
                                .colour_off = r.colour_off});
        program.redraw_work_area();
        const std::int64_t period = path_period(program.state());
        passes = r.cycle ? period : r.passes ? *r.passes : period / 2;
        run_passes(program, passes);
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
