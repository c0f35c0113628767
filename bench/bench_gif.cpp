// The build-up as an animated GIF: the README's pattern rendered as mustrina-render --gif renders
// it (the tool's own record_build_up), a frame after every K passes (K the tool's default, or
// given), at the default tempo, with the file's size and frame count as counters. The same
// passes without the GIF give the rendering's own share side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "engine/program.h"
#include "host/files/gif_files.h"
#include "host/headless/headless_host.h"
#include "pattern/pattern_setup.h"
#include "platform/failure.h"
#include "run/build_up.h"

namespace mustrina {
namespace {

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

constexpr int kTempo = 5555;  // the default: 55.55 ms a pass

// The machine as mustrina-render sets it up: start-up without the intro, the README's values
// (--x 9 --y 9 --h 14 --b 22 --s 18 --i 1 --a 11), the sprite rebuilt and the work area cleared.
struct Rendering {
    HeadlessHost host;
    Machine machine{host};
    Program program{machine, ProgramOptions{.intro = false}};

    explicit Rendering(bool mirror) {
        program.start_up();
        start_pattern(program, {.values = {9, 9, 14, 1, 11, 22, 18, ""}, .mirror = mirror});
        program.redraw_work_area();
    }
    void pass() { run_passes(program, 1); }
    const std::uint8_t* pixels() const { return machine.screen.pixels(); }
};

std::string temp_gif() {
    return (std::filesystem::temp_directory_path() /
            ("mustrina-bench-" + std::to_string(::getpid()) + ".gif"))
        .string();
}

// passes < 0: one full period of the path; frame_every 0: the tool's default.
void build_up(benchmark::State& state, long passes, long frame_every, bool mirror) {
    const std::string path = temp_gif();
    std::int64_t bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        auto r = std::make_unique<Rendering>(mirror);
        const long n = passes < 0 ? static_cast<long>(path_period(r->program.state())) : passes;
        const long every = frame_every > 0 ? frame_every : default_frame_every(n, kTempo);
        GifWriter gif(path);
        record_build_up(r->program, n, every, kTempo, gif);
        bytes = gif.bytes_written();
        frames = gif.frames_written();
        state.counters["passes"] = static_cast<double>(n);
        state.counters["every"] = static_cast<double>(every);
    }
    std::remove(path.c_str());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["frames"] = frames;
}

void render_only(benchmark::State& state, long passes) {
    for (auto _ : state) {
        auto r = std::make_unique<Rendering>(false);
        for (long k = 1; k <= passes; ++k) r->pass();
        benchmark::DoNotOptimize(r->pixels()[0]);
    }
}

void BM_Gif600Passes(benchmark::State& s) { build_up(s, 600, 0, false); }
void BM_Gif600PassesEveryPass(benchmark::State& s) { build_up(s, 600, 1, false); }
void BM_Gif600PassesEveryPassMirror(benchmark::State& s) { build_up(s, 600, 1, true); }
void BM_GifFullCycle(benchmark::State& s) { build_up(s, -1, 0, false); }
void BM_GifFullCycleEvery10(benchmark::State& s) { build_up(s, -1, 10, false); }
void BM_Render600PassesOnly(benchmark::State& s) { render_only(s, 600); }

BENCHMARK(BM_Gif600Passes)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Gif600PassesEveryPass)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_Gif600PassesEveryPassMirror)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_GifFullCycle)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_GifFullCycleEvery10)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Render600PassesOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace mustrina

BENCHMARK_MAIN();
