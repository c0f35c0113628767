// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The soak run: ten million passes of the whole program on the headless host with keys of every
// kind mixed in (panels, dialogs, printing, switches, tempo), printing the resident memory after
// every million passes. Peak memory must stay flat from the first million to the last.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/printers/printer_devices.h"
#include "host/printers/printer_forms.h"
#include "run/replay.h"

using namespace mustrina;

namespace {

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Keys in the order they are typed, cycling: every kind the program tells apart, and answers
// for the dialogs and panels they open.
std::vector<KeyString> key_cycle() {
    std::vector<KeyString> keys;
    auto add = [&](std::initializer_list<KeyString> ks) { keys.insert(keys.end(), ks); };
    // Space: X 13, Y 13, tile "Abcd", ...
    add({" ", "1",  "3", "\r", "1",  "3", "\r", "\r", "A", "b", "c",
         "d", "\r", "1", "5",  "\r", "2", "0",  "\r", "1", "7", "\r"});
    // Help, closed by a key; info after the fanfare; tips, then the dialog.
    add({extended_key(59), "x"});
    add({"I", "x"});
    add({"T", "\r", "\r", "\r", "7", "\r", "\r", "\r", "\r"});
    // Menu, mirror, colour, click; then B 10 with S left, and the mirror with S above B: errors.
    add({"M", "S", "M", "F", "F", "K", "K", "S"});
    add({"P", " ", "\r", "\r", "\r", "\r", "\r", "1", "0", "\r", "\r"});
    add({"S", "S"});
    // The value list, to /dev/null; tempo keys, clear, an unknown key, F2, Ctrl+A; values back.
    add({"D"});
    add({extended_key(80), extended_key(72), "\b", "q", extended_key(60), "\x01"});
    add({" ", "\r", "\r", "\r", "4", "\r", "\r", "2", "2", "\r", "2", "2", "\r"});
    return keys;
}

}  // namespace

int main(int argc, char** argv) {
    const long long total = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    // No Escape anywhere in the cycle: it would end the program wherever it lands.
    const std::unique_ptr<PrinterDevice> printer = make_printer("file:/dev/null");
    ReplayOptions options;
    options.printer = printer.get();
    auto replay = std::make_unique<Replay>(options);
    Program& program = replay->program;
    HeadlessHost& host = replay->host;
    const std::vector<KeyString> keys = key_cycle();
    std::size_t next = 0;
    const long long step = getenv("SOAK_STEP") ? std::atoll(getenv("SOAK_STEP")) : 1'000'000;
    long long report_at = step;

    // The report itself allocates (the stream that reads /proc, the output buffer): it runs once
    // before the program starts, so that its memory is in the first figure and not in a later one.
    auto report = [&](long long passes) {
        std::printf("%10lld passes  rss %6ld kB  peak %6ld kB  redraws %lld  resumes %lld\n",
                    passes, status_kb("VmRSS:"), status_kb("VmHWM:"),
                    static_cast<long long>(program.redraws()),
                    static_cast<long long>(program.loop_resumes()));
        std::fflush(stdout);
    };
    report(0);

    // The tempo stays at its fastest so that passes are cheap in virtual time too; a key every
    // 0.1 s of virtual time lands in the animation loop or in whatever dialog is open.
    std::function<void()> tick = [&] {
        ProgramState& st = program.state();
        st.tempo = 2;
        if (st.passes >= report_at) {
            report(st.passes);
            report_at += step;
        }
        if (st.passes >= total) throw RunEnded{};
        host.type_key(keys[next]);
        next = (next + 1) % keys.size();
        host.schedule(host.now() + kTicksPerSecond / 10, tick);
    };
    host.schedule(0, [&] { host.type_key(" "); });  // leave the intro
    host.schedule(kTicksPerSecond, tick);
    try {
        program.run();
    } catch (const RunEnded&) {
    }
    std::printf("ended after %lld passes at %.1f s of virtual time\n",
                static_cast<long long>(program.state().passes), seconds_from_ticks(host.now()));
    return 0;
}
