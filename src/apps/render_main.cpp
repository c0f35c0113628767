// mustrina-render: renders a pattern exactly as the program shows it, without a window.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "engine/program.h"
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
    ProgramState& st = program.state();
    std::int64_t passes = 0;
    try {
        // Start-up ends with a redraw, as in the program: what it leaves in the status rows is
        // on the screen when the values are set, and a line end in the tile text scrolls it up.
        program.start_up();
        program.redraw_work_area();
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
