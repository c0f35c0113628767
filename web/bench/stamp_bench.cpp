// The pure stamping speed: one full cycle of X 1 Y 1 (201,110 passes) with no delay, as
// mustrina-render --cycle runs it, timed around the passes alone. Built natively and for the
// browser from this one file, so the two figures compare the same work; the screen's checksum
// shows that both did it.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/program.h"
#include "host/headless/headless_host.h"
#include "platform/failure.h"

using namespace mustrina;

int main() {
    double best = 0;
    std::int64_t passes = 0;
    std::uint32_t checksum = 0;
    for (int run = 0; run < 5; ++run) {
        HeadlessHost host;
        Machine machine(host);
        Program program(machine, ProgramOptions{.intro = false});
        ProgramState& st = program.state();
        program.start_up();
        st.param_x = 1;
        st.param_y = 1;
        program.build_ball_sprite();
        program.redraw_work_area();
        passes = path_period(st);
        const auto t0 = std::chrono::steady_clock::now();
        for (std::int64_t n = 0; n < passes; ++n) {
            ++st.passes;
            try {
                program.step_and_stamp();
            } catch (const Failure&) {
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (run == 0 || seconds < best) best = seconds;
        checksum = 0;
        for (int i = 0; i < kScreenPixels; ++i)
            checksum = checksum * 31 + machine.screen.pixels()[i];
    }
    std::printf("stamp_bench: %lld passes in %.4f s: %.0f passes/s, screen %08x\n",
                static_cast<long long>(passes), best, static_cast<double>(passes) / best, checksum);
    return 0;
}
