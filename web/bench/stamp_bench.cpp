// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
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

namespace {

// Passes n.. until `passes`, n counted before each; a failed stamp leaves by its exception. Kept
// out of main's try block: where exceptions go through JavaScript, every call made inside one
// is a slower call, as the program's own loop keeps its passes outside its try block.
[[gnu::noinline]] void stamp_passes(Program& program, std::int64_t& n, std::int64_t passes) {
    ProgramState& st = program.state();
    while (n < passes) {
        ++n;
        ++st.passes;
        program.step_and_stamp();
    }
}

}  // namespace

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
        std::int64_t n = 0;
        while (n < passes) {
            try {
                stamp_passes(program, n, passes);
            } catch (const Failure&) {
                // The stamp that did not fit is missing, as in the program; on with the next.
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
