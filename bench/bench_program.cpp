// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The headless program's own cost per pass at tempo 2, beyond its delay (on the headless host
// the delay only moves the virtual clock), with and without the mirror.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "run/replay.h"

namespace mustrina {
namespace {

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void run_passes(benchmark::State& state, bool mirror) {
    ReplayOptions options;
    options.program.intro = false;
    auto replay = std::make_unique<Replay>(options);
    Program& p = replay->program;
    p.start_up();
    p.state().tempo = 2;
    p.state().mirror_on = mirror ? 1 : 0;
    p.redraw_work_area();
    for (auto _ : state) benchmark::DoNotOptimize(p.animation_pass());
    state.SetItemsProcessed(state.iterations());
}

void BM_PassTempo2(benchmark::State& state) { run_passes(state, false); }
void BM_PassTempo2Mirror(benchmark::State& state) { run_passes(state, true); }
BENCHMARK(BM_PassTempo2)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PassTempo2Mirror)->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace mustrina

BENCHMARK_MAIN();
