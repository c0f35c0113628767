// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "run/replay.h"

#include <algorithm>

#include "host/files/image_files.h"
#include "pattern/recipe.h"
#include "pattern/state_json.h"

namespace mustrina {

// Binds a key script to a program on the headless host. Loading checks the commands first and then
// schedules one action for each key line, shot, state dump or recording change, and the run lets
// these act on the host, machine and program held here. Typed keys are remembered as ranges of
// queue numbers, which the discard hook matches against what the program drops. The scheduled
// actions and hooks hold a pointer to this object, so it must stay in place while they can still
// fire.
Replay::Replay(ReplayOptions options)
    : host(options.time_of_day_hundredths),
      machine(host, options.printer),
      program(machine, options.program) {
    machine.keys.on_discard = [this](std::uint64_t first, std::size_t count) {
        const std::uint64_t end = first + count;
        for (auto t = typed_.rbegin(); t != typed_.rend() && t->end > first; ++t) {
            const std::uint64_t lo = std::max(first, t->first), hi = std::min(end, t->end);
            if (hi > lo) discarded_[t->line] += static_cast<int>(hi - lo);
        }
    };
}

std::vector<Replay::DiscardedKeys> Replay::discarded_keys() const {
    std::vector<DiscardedKeys> out;
    // The map is keyed by line, which gives the order by line without a sort.
    for (const auto& [line, keys] : discarded_) out.push_back({line, keys});
    return out;
}

void Replay::load(const std::vector<ScriptCommand>& commands) {
    using Kind = ScriptCommand::Kind;
    // parse_script keeps the sum in bounds; commands made otherwise are checked as well, before
    // anything is scheduled.
    Ticks total = 0;
    bool recording = false;
    for (const ScriptCommand& c : commands) {
        // Both passes stop at the first End, so commands after it are neither checked nor
        // scheduled.
        if (c.kind == Kind::End) break;
        if (c.kind == Kind::Record || c.kind == Kind::Stop) {
            // One comparison catches both faults: Record while recording is true, and Stop while
            // it is false.
            if (recording == (c.kind == Kind::Record))
                throw ScriptError(c.line, recording ? "record while a recording goes on"
                                                    : "stop without a record before it");
            recording = c.kind == Kind::Record;
        }
        if (c.kind != Kind::Wait) continue;
        // Comparing with the time still left, instead of adding first, keeps the sum from
        // overflowing on a huge duration.
        if (c.duration < 0 || c.duration > kMaxScriptTime - total)
            throw ScriptError(c.line, "the waits add up to more than " +
                                          std::to_string(kMaxScriptSeconds) + " seconds");
        total += c.duration;
    }

    // Only waits move t, so the commands between two waits share one time.
    Ticks t = 0;
    for (const ScriptCommand& c : commands) {
        if (c.kind == Kind::End) break;
        switch (c.kind) {
            case Kind::Wait:
                t += c.duration;
                break;
            case Kind::Keys:
                // Keys and line are captured by value because the command list may be gone when
                // the action runs.
                host.schedule(t, [this, keys = c.keys, line = c.line] {
                    const std::uint64_t first = machine.keys.queued();
                    for (const KeyString& k : keys) host.type_key(k);
                    const std::uint64_t end = machine.keys.queued();
                    if (end > first) typed_.push_back({first, end, line});
                });
                break;
            case Kind::Shot:
                host.schedule(t, [this, path = c.path] {
                    // The match is case-sensitive: "a.png" becomes a PNG, "a.PNG" raw pixels.
                    const bool png =
                        path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
                    if (png)
                        write_png(path, machine.screen.pixels(), kScreenWidth, kScreenHeight,
                                  picture_texts(program.state(), std::string("mustrina-replay ") +
                                                                     MUSTRINA_VERSION));
                    else
                        write_raw(path, machine.screen.pixels(), kScreenWidth, kScreenHeight);
                });
                break;
            case Kind::State:
                host.schedule(
                    t, [this, path = c.path] { write_output(path, state_json(program.state())); });
                break;
            case Kind::Record:
                host.schedule(t, [this, path = c.path] { start_recording(path); });
                break;
            case Kind::Stop:
                host.schedule(t, [this] { stop_recording(); });
                break;
            case Kind::End:
                break;
        }
    }
    end_ = t;
    host.end_at(t);
}

void Replay::start_recording(const std::string& path) {
    recorder_ = std::make_unique<ScreenRecorder>(path, machine.screen, host.now());
    // The hook dereferences recorder_, so the recorder has to exist before it is installed.
    host.on_present = [this](Ticks now) { return recorder_->present(machine.screen, now); };
}

void Replay::stop_recording() {
    // The hook goes first, since the move leaves recorder_ null. The emptied member also keeps
    // run() from stopping the same recording twice, even if stop() throws.
    host.on_present = nullptr;
    const std::unique_ptr<ScreenRecorder> recorder = std::move(recorder_);
    recorder->stop(machine.screen, host.now(), gif_recipe_comment(program.state()));
}

bool Replay::run() {
    bool ended_early = false;
    try {
        program.run();
        // Reached only when the program returns by itself; RunEnded skips it and leaves the result
        // false.
        ended_early = host.now() < end_;
    } catch (const RunEnded&) {
    }
    if (recorder_) stop_recording();
    return ended_early;
}

}  // namespace mustrina
