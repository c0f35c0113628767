// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the whole-program fuzzers share: a printer in memory that takes every byte, a folder of
// their own for shots and states, and a budget of busy virtual time, so that a wait of any
// length is cheap while the program only waits for a key, and bounded while it runs.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/output_file.h"
#include "platform/printer.h"
#include "run/replay.h"

namespace mustrina::fuzz {

// A command line from fuzzer bytes: the arguments separated by NUL bytes.
inline std::vector<std::string> arguments_of(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    return args;
}

// A broken expectation says which one before it stops.
#define fuzz_check(ok)                                       \
    do {                                                     \
        if (!(ok)) {                                         \
            std::fprintf(stderr, "check failed: %s\n", #ok); \
            __builtin_trap();                                \
        }                                                    \
    } while (0)

// A working printer: it takes every byte and keeps only the count.
class MemoryPrinter final : public PrinterDevice {
public:
    void send(std::string_view bytes) override {
        bytes_ += static_cast<std::int64_t>(bytes.size());
    }
    std::int64_t bytes() const { return bytes_; }

private:
    std::int64_t bytes_ = 0;
};

// A folder of this process's own, made once and removed at its end; every output of an input
// goes in here, whatever name the input asked for. (The path is never destroyed, so that the
// handler at the end still has it.)
inline const std::filesystem::path& output_dir() {
    static const std::filesystem::path* const dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mustrina-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) __builtin_trap();
        return new std::filesystem::path(pattern);
    }();
    static const bool removed_at_exit = std::atexit([] {
                                            std::error_code ignored;
                                            std::filesystem::remove_all(*dir, ignored);
                                        }) == 0;
    (void)removed_at_exit;
    return *dir;
}

// The clean-up of a signal in the middle of an output: a file begun under `name` in the output
// folder, `bytes` written, then what SIGINT, SIGTERM and SIGHUP do before the end. Nothing of it
// may be left, and the name keeps what it held.
inline void interrupt_an_output(const std::string& name, std::string_view bytes) {
    const std::filesystem::path target = output_dir() / name;
    std::error_code ignored;
    std::filesystem::remove_all(target, ignored);
    {
        mustrina::OutputFile out(target.string());
        out.write(bytes);
        mustrina::remove_unfinished_outputs();
        bool refused = false;
        try {
            out.commit();
        } catch (const mustrina::OutputError&) {
            refused = true;
        }
        if (!refused) __builtin_trap();
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(target))) __builtin_trap();
    for (const auto& e : std::filesystem::directory_iterator(output_dir()))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) __builtin_trap();
}

// Ends the run (RunEnded) once the program has spent `limit` of virtual time doing anything but
// waiting for a key alone. It looks every `step` while the program is busy and stops looking
// while it is idle; every scripted action calls arm(), since only an action ends idleness.
class BusyBudget {
public:
    BusyBudget(Replay& replay, Ticks limit, Ticks step = kTicksPerSecond / 100)
        : replay_(replay), limit_(limit), step_(step) {}
    BusyBudget(const BusyBudget&) = delete;
    BusyBudget& operator=(const BusyBudget&) = delete;

    void arm() {
        if (armed_) return;
        armed_ = true;
        replay_.host.schedule(replay_.host.now() + step_, [this] { look(); });
    }
    Ticks busy() const { return busy_; }

private:
    void look() {
        if (replay_.host.idle()) {
            armed_ = false;
            return;
        }
        busy_ += step_;
        if (busy_ > limit_) throw RunEnded{};
        replay_.host.schedule(replay_.host.now() + step_, [this] { look(); });
    }

    Replay& replay_;
    Ticks limit_, step_;
    Ticks busy_ = 0;
    bool armed_ = false;
};

}  // namespace mustrina::fuzz
