// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The build-up as an animated GIF: the README's pattern rendered as mustrina-render --gif renders
// it (the tool's own record_build_up), a frame after every K passes (K the tool's default, or
// given), at the default tempo, with the file's size and frame count as counters. The same
// passes without the GIF give the rendering's own share side by side. And the films' sizes against
// gifsicle -O3 of the same film, with every frame read back (giflib) and compared with the screen
// after its pass, and gifsicle's frames with the same pictures.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

    explicit Rendering(bool mirror, PatternValues values = {9, 9, 14, 1, 11, 22, 18, ""}) {
        program.start_up();
        start_pattern(program, {.values = values, .mirror = mirror});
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

// The pictures a player shows, frame by frame, as 0xRRGGBB: a film from another encoder may
// number its colours otherwise. Empty when giflib cannot read it.
std::vector<std::vector<std::uint32_t>> played(const std::string& path) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return {};
    std::vector<std::vector<std::uint32_t>> frames;
    if (DGifSlurp(gif) == GIF_OK) {
        std::vector<std::uint32_t> canvas(static_cast<std::size_t>(gif->SWidth) * gif->SHeight);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const GifImageDesc& d = image.ImageDesc;
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            GraphicsControlBlock gcb{};
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(gif, i, &gcb);
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const int v = image.RasterBits[y * d.Width + x];
                    if (v == gcb.TransparentColor || !map || v >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[v];
                    canvas[static_cast<std::size_t>(d.Top + y) * gif->SWidth + d.Left + x] =
                        std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
                }
            frames.push_back(canvas);
        }
    }
    DGifCloseFile(gif, &err);
    return frames;
}

// The screens a build-up film must show: after pass 1, 1 + K, ... and the last, as colours.
std::vector<std::vector<std::uint32_t>> stills(bool mirror, PatternValues values, long passes,
                                               long every) {
    Rendering r(mirror, values);
    std::vector<std::vector<std::uint32_t>> out;
    long done = 0;
    const auto take = [&](long p) {
        run_passes(r.program, p - done);
        done = p;
        std::vector<std::uint32_t> picture(kScreenPixels);
        for (int i = 0; i < kScreenPixels; ++i) picture[i] = kPalette[r.pixels()[i]];
        if (out.empty() || out.back() != picture) out.push_back(std::move(picture));
    };
    for (long p = 1; p < passes; p += every) take(p);
    take(passes);
    return out;
}

// The tool's film of `passes` passes against gifsicle -O3 of it. Counters: both sizes, their
// ratio, and whether every frame of each film equals the still of its pass (1) or not (0).
void against_gifsicle(benchmark::State& state, long passes, PatternValues values) {
    const std::string path = temp_gif(), optimised = path + ".O3.gif";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto r = std::make_unique<Rendering>(false, values);
        GifWriter gif(path);
        record_build_up(r->program, passes, default_frame_every(passes, kTempo), kTempo, gif);
        bytes = gif.bytes_written();
    }
    const std::string command = "gifsicle -O3 '" + path + "' -o '" + optimised + "'";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("gifsicle -O3 failed (scripts/packages.sh bench installs it)");
        return;
    }
    const auto expected = stills(false, values, passes, default_frame_every(passes, kTempo));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["gifsicle_O3"] = static_cast<double>(std::filesystem::file_size(optimised));
    state.counters["ratio"] = static_cast<double>(bytes) / state.counters["gifsicle_O3"];
    state.counters["frames"] = static_cast<double>(expected.size());
    state.counters["frames_equal"] = played(path) == expected;
    state.counters["gifsicle_frames_equal"] = played(optimised) == expected;
    std::remove(path.c_str());
    std::remove(optimised.c_str());
}

const PatternValues kReadme{9, 9, 14, 1, 11, 22, 18, ""};
const PatternValues kX1Y2{1, 2, 0, 4, 14, 22, 22, ""};  // the other values at their defaults

void BM_GifSize600(benchmark::State& s) { against_gifsicle(s, 600, kReadme); }
void BM_GifSize6000(benchmark::State& s) { against_gifsicle(s, 6000, kReadme); }
void BM_GifSize60000(benchmark::State& s) { against_gifsicle(s, 60000, kReadme); }
void BM_GifSize60000X1Y2(benchmark::State& s) { against_gifsicle(s, 60000, kX1Y2); }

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
BENCHMARK(BM_GifSize600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GifSize6000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GifSize60000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GifSize60000X1Y2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Render600PassesOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace mustrina

BENCHMARK_MAIN();
