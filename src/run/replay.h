// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A whole program run on the headless host, driven by a key script: the engine of
// mustrina-replay, and of the whole-program tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/program.h"
#include "host/files/screen_recorder.h"
#include "host/headless/headless_host.h"
#include "run/script.h"

namespace mustrina {

struct ReplayOptions {
    std::int64_t time_of_day_hundredths = 12 * 360000;
    PrinterDevice* printer = nullptr;
    ProgramOptions program{};
};

class Replay {
public:
    explicit Replay(ReplayOptions options = {});

    // Schedules the commands; the run ends where the script ends (or at its "end"). Throws
    // ScriptError, before anything is scheduled, when the waits add up to more than
    // kMaxScriptTime.
    void load(const std::vector<ScriptCommand>& commands);
    void load(std::string_view script_text) { load(parse_script(script_text)); }
    // Something to do when the virtual clock reaches `at` (tests look at the program there).
    void at(Ticks when, std::function<void()> probe) { host.schedule(when, std::move(probe)); }
    // Where the run ends: the script's end (or its "end"), on the virtual clock.
    Ticks script_end() const { return end_; }

    // Keys that the script typed and the program threw away when it emptied its type-ahead (as
    // it does whenever its loop takes a key): the script line and how many of its keys, in the
    // order of the lines.
    struct DiscardedKeys {
        int line = 0;
        int keys = 0;
    };
    std::vector<DiscardedKeys> discarded_keys() const;

    // Runs the program. True when the program ended by itself before the script did. A
    // recording still going on ends with the run: where the script ends, or where the program
    // ended. Throws what a shot, a state or a recording throws when it cannot be written.
    bool run();

    HeadlessHost host;
    Machine machine;
    Program program;

private:
    void start_recording(const std::string& path);
    void stop_recording();

    Ticks end_ = 0;
    std::unique_ptr<ScreenRecorder> recorder_;
    // The keys each line typed: their numbers in the queue, [first, end), in the order typed.
    struct TypedKeys {
        std::uint64_t first = 0, end = 0;
        int line = 0;
    };
    std::vector<TypedKeys> typed_;
    std::map<int, int> discarded_;  // line -> keys
};

}  // namespace mustrina
