// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The stamp of the animation loop against the plainest loop that does the same amount of work,
// and the two fills that build the ball sprite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw.h"

namespace mustrina {
namespace {

constexpr int kSide = 45;
constexpr int kStampBytes = kSide * kSide;  // 2,025

// The machine may be shared: with --benchmark_repetitions the fastest run is the fairest figure.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

struct Ball {
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    Draw draw{*screen};
    ImageStore sprite{351 * 4};

    Ball() {
        draw.fill_box(591, 431, 639, 479, 0);
        draw.draw_circle(615, 455, 22, 14);
        draw.tile_fill(615, 455, "Abc", 14);
        draw.save_rect(593, 433, 637, 477, sprite);
    }
};

void BM_StampXor45(benchmark::State& state) {
    Ball ball;
    int x = 8;
    for (auto _ : state) {
        ball.draw.put_rect(x, 8, ball.sprite.image(), PutMode::Xor);
        x = x == 8 ? 16 : 8;  // two places, as a pass with the mirror on
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kStampBytes);
}
BENCHMARK(BM_StampXor45)->ComputeStatistics("min", fastest);

void BM_PlainXor2025(benchmark::State& state) {
    std::vector<std::uint8_t> dst(kStampBytes, 3), src(kStampBytes, 5);
    for (auto _ : state) {
        std::uint8_t* d = dst.data();
        const std::uint8_t* s = src.data();
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(s);
        for (int i = 0; i < kStampBytes; ++i) d[i] ^= s[i];
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kStampBytes);
}
BENCHMARK(BM_PlainXor2025)->ComputeStatistics("min", fastest);

// What the fills below do besides filling: clearing the box and drawing the ring.
void BM_BallOutlineOnly(benchmark::State& state) {
    auto screen = std::make_unique<Screen>();
    Draw draw(*screen);
    for (auto _ : state) {
        draw.fill_box(591, 431, 639, 479, 0);
        draw.draw_circle(615, 455, 22, 14);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BallOutlineOnly)->ComputeStatistics("min", fastest);

void BM_FloodFillBall22(benchmark::State& state) {
    auto screen = std::make_unique<Screen>();
    Draw draw(*screen);
    for (auto _ : state) {
        draw.fill_box(591, 431, 639, 479, 0);
        draw.draw_circle(615, 455, 22, 14);
        draw.flood_fill(615, 455, 4, 14);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloodFillBall22)->ComputeStatistics("min", fastest);

void BM_TileFillBall22(benchmark::State& state) {
    auto screen = std::make_unique<Screen>();
    Draw draw(*screen);
    for (auto _ : state) {
        draw.fill_box(591, 431, 639, 479, 0);
        draw.draw_circle(615, 455, 22, 14);
        draw.tile_fill(615, 455, "Abc", 14);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TileFillBall22)->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace mustrina

BENCHMARK_MAIN();
