// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary text as a key script. The parser either accepts it, and then the script also runs
// on the whole program (printing to a printer in memory), every shot, state and recording begun
// before the run's end is written and none after it; or it names a line of the text, in a
// message of one line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "pattern/state_json.h"
#include "run/replay.h"
#include "run/script.h"

using namespace mustrina;

namespace {

// The outputs that are looked at afterwards: the first few, each under a name of its own in the
// fuzzer's folder. Later ones go to /dev/null, so that a script of many shots stays quick.
constexpr int kCheckedOutputs = 8;

struct Output {
    Ticks at;
    std::filesystem::path path;
};

void check_rejection(std::string_view text, const ScriptError& e) {
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    fuzz_check(e.line >= 1 && e.line <= lines);
    const std::string what = e.what();
    fuzz_check(what.starts_with("line " + std::to_string(e.line) + ": "));
    fuzz_check(std::none_of(what.begin(), what.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    }));
}

void run(std::vector<ScriptCommand> commands) {
    const std::filesystem::path dir = fuzz::output_dir();
    std::vector<Output> outputs;
    std::vector<Ticks> actions;  // when each scripted action runs
    Ticks first_record = kForever;
    std::filesystem::remove(dir / "recording.gif");
    Ticks t = 0;
    for (ScriptCommand& c : commands) {
        using Kind = ScriptCommand::Kind;
        if (c.kind == Kind::End) break;
        if (c.kind == Kind::Wait) t += c.duration;
        if (c.kind == Kind::Keys) actions.push_back(t);
        if (c.kind == Kind::Record) {
            // A recording goes to the fuzzer's folder too, under one name: its file is only
            // there once it has ended, which it does by the end of the run.
            c.path = (dir / "recording.gif").string();
            first_record = std::min(first_record, t);
        }
        if (c.kind != Kind::Shot && c.kind != Kind::State) continue;
        actions.push_back(t);
        // The script's own name decides the format; the place is always the fuzzer's folder.
        const bool png = c.path.ends_with(".png");
        if (static_cast<int>(outputs.size()) == kCheckedOutputs) {
            c.path = "/dev/null";
            continue;
        }
        const std::filesystem::path path =
            dir / (std::to_string(outputs.size()) + (c.kind == Kind::State ? ".json"
                                                     : png                 ? ".png"
                                                                           : ".raw"));
        std::filesystem::remove(path);
        c.path = path.string();
        outputs.push_back({t, path});
    }

    fuzz::MemoryPrinter printer;
    ReplayOptions options;
    options.printer = &printer;
    auto replay = std::make_unique<Replay>(options);
    replay->load(commands);
    fuzz_check(replay->script_end() == t);
    // Half a minute of busy virtual time; waits for a key alone cost nothing, however long.
    const Ticks limit = 30 * kTicksPerSecond;
    fuzz::BusyBudget budget(*replay, limit);
    for (Ticks at : actions) replay->at(at, [&budget] { budget.arm(); });
    budget.arm();
    const bool ended_early = replay->run();
    const Ticks end = replay->host.now();
    // Unless the budget cut it short, the run ends where the script ends or where the program
    // ended by itself, before that.
    if (budget.busy() <= limit) fuzz_check(ended_early ? end < t : end == t);
    // An output at a moment the run reached exists, one after the run's end does not; a
    // recording begun before the end has ended with the run at the latest.
    const std::filesystem::path recording = dir / "recording.gif";
    if (first_record < end) fuzz_check(std::filesystem::exists(recording));
    if (first_record > end) fuzz_check(!std::filesystem::exists(recording));
    for (const Output& o : outputs) {
        if (o.at < end) fuzz_check(std::filesystem::exists(o.path));
        if (o.at > end) fuzz_check(!std::filesystem::exists(o.path));
    }
    // A state cut short by a signal leaves nothing behind.
    fuzz::interrupt_an_output("cut.json", state_json(replay->program.state()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    try {
        commands = parse_script(text);
    } catch (const ScriptError& e) {
        check_rejection(text, e);
        return 0;
    }
    for (const ScriptCommand& c : commands) {
        fuzz_check(c.line >= 1);
        if (c.kind == ScriptCommand::Kind::Keys)
            for (const KeyString& k : c.keys) fuzz_check(!k.empty() && k.size() <= 2);
    }
    run(std::move(commands));
    return 0;
}
