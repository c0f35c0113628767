// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/real_clock.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>

namespace mustrina {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_termination_signal(int sig) {
    if (g_signal != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_signal = sig;
}

std::int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

RealClock::RealClock() : start_ns_(monotonic_ns()) {}

Ticks RealClock::now() const {
    const std::int64_t ns = monotonic_ns() - start_ns_;
    // 0.2913 ticks per nanosecond.
    return static_cast<Ticks>(static_cast<__int128>(ns) * 2913 / 10000);
}

void RealClock::sleep_until(Ticks until) const {
    const std::int64_t target_ns =
        start_ns_ + static_cast<std::int64_t>(static_cast<__int128>(until) * 10000 / 2913);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(target_ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(target_ns % 1'000'000'000);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

std::int64_t local_time_of_day_hundredths() {
    const auto t = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::int64_t hundredths = ((ms % 1000) + 1000) % 1000 / 10;
    const int sec = std::min(local.tm_sec, 59);  // a leap second stays in its minute
    return ((local.tm_hour * 60 + local.tm_min) * 60 + sec) * 100LL + hundredths;
}

void catch_termination_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_termination_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait in progress returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal or a logout ends the program as SIGTERM does: a recording is saved
    // whole and a printout gets its grace. Under nohup, which ignores it, it stays ignored.
    struct sigaction old {};
    if (sigaction(SIGHUP, nullptr, &old) != 0 || old.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &sa, nullptr);
}

bool termination_requested() { return g_signal != 0; }

}  // namespace mustrina
