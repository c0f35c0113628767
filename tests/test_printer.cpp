// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "extras/value_list.h"
#include "host/device_wait.h"
#include "host/printers/printer_devices.h"
#include "host/printers/printer_forms.h"
#include "platform/failure.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "run/replay.h"
#include "support/channel_model.h"
#include "support/failure_of.h"
#include "support/screen_views.h"

namespace mustrina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using mustrina::test_support::failure_of;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string all_bytes() {
    std::string b;
    for (int i = 0; i < 256; ++i) b += static_cast<char>(i);
    return b;
}

// A fresh directory for one test.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "mustrina-printer-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(PrinterSetting, NamesADeviceAFileOrAProgram) {
    EXPECT_NE(dynamic_cast<DevicePrinter*>(make_printer("/dev/lp0").get()), nullptr);
    EXPECT_NE(dynamic_cast<DevicePrinter*>(make_printer("/dev/usb/lp0").get()), nullptr);
    EXPECT_NE(dynamic_cast<AppendFilePrinter*>(make_printer("file:/tmp/x").get()), nullptr);
    EXPECT_NE(dynamic_cast<CommandPrinter*>(make_printer("command:lp -o raw").get()), nullptr);
    for (const char* bad : {"", "file:", "command:", "command:  \t "})
        EXPECT_THROW(make_printer(bad), std::invalid_argument) << "'" << bad << "'";

    // The setting through a getter, as the window's settings are read.
    const auto setting = [](const char* value) {
        return printer_setting([value](const char* name) -> const char* {
            return std::string_view(name) == "MUSTRINA_PRINTER" ? value : "wrong";
        });
    };
    EXPECT_EQ(setting(nullptr), "/dev/lp0");
    EXPECT_EQ(setting(""), "/dev/lp0");
    EXPECT_EQ(setting("command:lp -d office"), "command:lp -d office");
}

// A port whose status byte says `status` when the first byte of the run is sent, and ready ever
// after: what the program makes of it is the number the user reads on the error panel.
class StatusPrinter final : public PrinterDevice {
public:
    explicit StatusPrinter(int status) : status_(status) {}
    void send(std::string_view) override {
        if (reported_) return;
        reported_ = true;
        if (const auto kind = printer_status_failure(status_)) fail(*kind);
    }

private:
    int status_;
    bool reported_ = false;
};

TEST(PrinterStatus, TheErrorPanelAsksWithTheNumberOfTheCondition) {
    const int ready = LP_PSELECD | LP_PERRORP;
    const std::pair<int, int> cases[] = {
        {ready & ~LP_PSELECD, 24}, {ready & ~LP_PERRORP, 25}, {ready | LP_POUTPA, 27}};
    for (const auto& [status, number] : cases) {
        StatusPrinter printer(status);
        ReplayOptions options;
        options.printer = &printer;
        options.program.intro = false;
        Replay replay(options);
        replay.load("wait 0.2\nkey D\nwait 1\nkey Esc\nwait 0.5");
        std::string shown;
        replay.at(parse_seconds("1.1"),
                  [&] { shown = test_support::panel_text_pixels(replay.machine.screen, 41); });
        replay.run();
        EXPECT_EQ(shown, test_support::question_pixels(number)) << "status " << status;
    }
}

// The parallel port's status byte: busy, acknowledge and the rest do not count; out of paper
// comes first, then off line, then the error line.
TEST(PrinterStatus, EachConditionHasItsNumber) {
    const int ready = LP_PSELECD | LP_PERRORP;
    struct Case {
        int status;
        std::optional<ErrorKind> failure;
    };
    const Case cases[] = {
        {ready, std::nullopt},
        {ready | LP_PBUSY | LP_PACK, std::nullopt},
        {ready | LP_POUTPA, ErrorKind::OutOfPaper},
        {LP_PERRORP, ErrorKind::DeviceTimeout},
        {LP_PSELECD, ErrorKind::DeviceFault},
        {0, ErrorKind::DeviceTimeout},
        {LP_POUTPA, ErrorKind::OutOfPaper},
        {LP_PSELECD | LP_POUTPA, ErrorKind::OutOfPaper},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printer_status_failure(c.status), c.failure) << "status " << c.status;
    EXPECT_EQ(static_cast<int>(ErrorKind::DeviceTimeout), 24);
    EXPECT_EQ(static_cast<int>(ErrorKind::DeviceFault), 25);
    EXPECT_EQ(static_cast<int>(ErrorKind::OutOfPaper), 27);
}

// Real conditions of this machine, each with its number; a retry meets the same condition.
TEST(PrinterDevices, ReportTheCauseOfAFailure) {
    TempDir dir;
    struct Case {
        std::string setting;
        int number;
    };
    const Case cases[] = {
        {"/nonexistent/lp0", 68},                                     // no such device
        {"file:" + (dir.path / "missing" / "out.prn").string(), 68},  // no such directory
        {"command:mustrina-no-such-spooler -x", 68},                  // no such program
        {"file:/dev/full", 57},                                       // a full medium
        {"/dev/full", 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        auto device = make_printer(c.setting);
        PrinterChannel channel(*device);
        EXPECT_EQ(failure_of([&] { channel.printer_line("Werteliste"); }), c.number);
        EXPECT_EQ(channel.column(), 0);  // nothing went out
        EXPECT_EQ(failure_of([&] { channel.printer_line("Werteliste"); }), c.number);
    }
}

TEST(PrinterDevices, AFileIsAppendedToUnchangedAndOnlyOnceThereIsSomethingToPrint) {
    TempDir dir;
    const fs::path p = dir.path / "out.prn";
    {
        AppendFilePrinter device(p.string());
        EXPECT_FALSE(fs::exists(p));  // nothing sent, nothing created
    }
    std::ofstream(p, std::ios::binary) << "old";
    {
        AppendFilePrinter device(p.string());
        PrinterChannel channel(device);
        channel.printer_line(all_bytes().substr(0, 78));
        channel.printer_print(all_bytes().substr(78));
        // Unbuffered: what was sent is in the file at once.
        EXPECT_EQ(read_file(p).size(), 3u + 78 + 2 + 178);
    }
    EXPECT_EQ(read_file(p), "old" + all_bytes().substr(0, 78) + "\r\n" + all_bytes().substr(78));
}

// A file opened for each printout: one removed or renamed after a printout, or after a page
// given up, does not receive the next one; a new file at the path does.
TEST(PrinterDevices, AFileIsOpenedForEachPrintout) {
    for (const bool given_up : {false, true}) {
        for (const bool renamed : {false, true}) {
            SCOPED_TRACE(std::string(given_up ? "given up" : "ended") + ", " +
                         (renamed ? "renamed" : "removed"));
            TempDir dir;
            const fs::path p = dir.path / "out.prn";
            AppendFilePrinter device(p.string());
            PrinterChannel channel(device);
            channel.printer_line("one");
            if (given_up)
                channel.abandon_printout();
            else
                channel.end_printout();
            if (renamed)
                fs::rename(p, dir.path / "old.prn");
            else
                fs::remove(p);
            channel.printer_line("two");
            channel.end_printout();
            EXPECT_EQ(read_file(p), "two\r\n");
            if (renamed) {
                EXPECT_EQ(read_file(dir.path / "old.prn"), "one\r\n");
            }
        }
    }
}

// A FIFO that nobody reads, as a device path or as a file: not ready (24) after the timeout,
// opening included, instead of an open that waits for ever; once a reader is there, the page
// goes to it.
TEST(PrinterDevices, AFifoWithoutAReaderIsNotReady) {
    TempDir dir;
    const std::string fifo = (dir.path / "no-reader").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::unique_ptr<PrinterDevice>> devices;
    devices.push_back(std::make_unique<DevicePrinter>(fifo, 200ms));
    devices.push_back(std::make_unique<AppendFilePrinter>(fifo, 200ms));
    for (auto& device : devices) {
        PrinterChannel channel(*device);
        EXPECT_EQ(failure_of([&] { channel.printer_line("Werteliste"); }), 24);
        EXPECT_EQ(channel.column(), 0);

        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(failure_of([&] { channel.printer_line("Werteliste"); }), 0);
        EXPECT_EQ(failure_of([&] { channel.end_printout(); }), 0);
        char buf[64];
        const ssize_t n = read(reader, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
                  "Werteliste\r\n");
        close(reader);
    }
}

std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A spooler: one job for each printout, started at its first byte; the printout is there when
// the printout has ended, not at the end of the run.
TEST(CommandPrinter, EachPrintoutIsOneJob) {
    TempDir dir;
    const fs::path p = dir.path / "spooled.prn";
    const fs::path jobs = dir.path / "jobs";
    const fs::path spool = dir.path / "spool";
    std::ofstream(spool) << "#!/bin/sh\ncat >> \"$1\"\necho job >> \"$2\"\n";
    fs::permissions(spool, fs::perms::owner_all);
    CommandPrinter device({spool.string(), p.string(), jobs.string()});
    const std::size_t descriptors = open_descriptors();
    device.send(all_bytes());
    for (int i = 0; i < 100; ++i) device.send("x");
    device.end_printout();
    EXPECT_EQ(read_file(p), all_bytes() + std::string(100, 'x'));
    EXPECT_EQ(read_file(jobs), "job\n");
    device.send("second");
    device.end_printout();
    EXPECT_EQ(read_file(p), all_bytes() + std::string(100, 'x') + "second");
    EXPECT_EQ(read_file(jobs), "job\njob\n");
    EXPECT_EQ(open_descriptors(), descriptors);  // nothing of a job is left open after it
}

// A job that fails is reported when the printout ends, not before: 57 for a program that stops
// reading early or ends with a status other than 0, 24 for one that does not end. The next
// printout is a new job, judged afresh.
TEST(CommandPrinter, AJobThatFailsFailsAtTheEndOfThePrintout) {
    const std::vector<std::string> reads_1000 = {
        "dd", "bs=1000", "count=1", "iflag=fullblock", "of=/dev/null", "status=none"};
    struct Case {
        std::vector<std::string> words;
        std::size_t bytes;
        int number;
    };
    const Case cases[] = {
        {reads_1000, 4414, 57},
        {reads_1000, 1 << 20, 57},                    // more than the pipe holds
        {reads_1000, 1000, 0},                        // everything it was given
        {{"grep", "-q", "never-printed"}, 4414, 57},  // reads everything, ends with 1
        {{"false"}, 4414, 57},
        {{"/bin/sleep", "100000"}, 4414, 24},
    };
    const std::size_t descriptors = open_descriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " of " + std::to_string(c.bytes) + " bytes");
        CommandPrinter device(c.words, 300ms, 300ms);
        const std::string page(c.bytes, 'p');
        for (int job = 0; job < 2; ++job) {
            EXPECT_EQ(failure_of([&] { device.send(page); }), 0);
            EXPECT_EQ(failure_of([&] { device.end_printout(); }), c.number);
            EXPECT_EQ(open_descriptors(), descriptors);
        }
    }
}

bool process_has_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t paren = text.rfind(')');
    return paren == std::string::npos || text.substr(paren + 2, 1) == "Z";
}

pid_t pid_in(const fs::path& p) {
    for (int i = 0; i < 4000 && read_file(p).empty(); ++i) std::this_thread::sleep_for(5ms);
    return static_cast<pid_t>(std::atoi(read_file(p).c_str()));
}

// The end of the run never waits for ever: a program still at work gets the grace time and is
// then stopped, even one that ignores SIGTERM, whether its printout timed out or was still
// going; one that finishes within the grace time keeps the bytes it was sent.
TEST(CommandPrinter, TheEndOfTheRunStopsASpoolerThatDoesNotEnd) {
    TempDir dir;
    const fs::path pid_file = dir.path / "pid";
    const fs::path stubborn = dir.path / "stubborn";
    std::ofstream(stubborn) << "#!/bin/sh\ntrap '' TERM\necho $$ > \"$1\"\nexec sleep 100000\n";
    fs::permissions(stubborn, fs::perms::owner_all);
    for (const bool timed_out : {true, false}) {
        SCOPED_TRACE(timed_out ? "timed out" : "still at work");
        fs::remove(pid_file);
        pid_t pid = 0;
        {
            CommandPrinter device({stubborn.string(), pid_file.string()}, 200ms, 200ms);
            device.send("page");
            pid = pid_in(pid_file);
            ASSERT_GT(pid, 0);
            if (timed_out) {
                EXPECT_EQ(failure_of([&] { device.end_printout(); }), 24);
            }
            EXPECT_FALSE(process_has_ended(pid));  // SIGTERM is ignored
        }
        bool gone = false;
        for (int i = 0; i < 4000 && !gone; ++i) {
            gone = process_has_ended(pid);
            if (!gone) std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(gone);
    }

    const fs::path p = dir.path / "spooled.prn";
    {
        CommandPrinter device({"dd", "of=" + p.string(), "status=none"});
        device.send("half a page");
    }  // the end of the run in the middle of a printout
    EXPECT_EQ(read_file(p), "half a page");
}

// A host that counts the device's waits and ends the program at the chosen one.
struct WaitingHost final : Host {
    int waits = 0;
    int end_at = 5;
    void attach(KeyQueue&, const Screen&) override {}
    Ticks now() override { return 0; }
    bool wait_until(Ticks, bool) override { return false; }
    std::int64_t time_of_day_hundredths() override { return 0; }
    void wait_for_device(int fd, short events, std::chrono::milliseconds most) override {
        if (++waits == end_at) throw ProgramEnd{};
        wait_for_descriptor(fd, events, most);
    }
};

// Every wait of a device goes through the host of the machine that uses it, in short steps,
// and the host can end the program in the middle of one (a window closed meanwhile).
TEST(PrinterDevices, WaitThroughTheHost) {
    TempDir dir;
    const std::string fifo = (dir.path / "no-reader").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    DevicePrinter nobody_reads(fifo);
    CommandPrinter never_ends({"/bin/sleep", "100000"}, kPrinterTimeout, 100ms);
    const std::pair<PrinterDevice*, const char*> devices[] = {{&nobody_reads, "fifo"},
                                                              {&never_ends, "spooler"}};
    for (const auto& [device, name] : devices) {
        SCOPED_TRACE(name);
        WaitingHost host;
        Machine machine(host, device);
        EXPECT_THROW(
            {
                machine.printer.printer_line("\f");
                machine.printer.end_printout();
            },
            ProgramEnd);
        EXPECT_EQ(host.waits, host.end_at);
    }
}

// A host that keeps what the devices tell the person.
struct NoticingHost final : Host {
    std::vector<std::string> notices;
    void attach(KeyQueue&, const Screen&) override {}
    Ticks now() override { return 0; }
    bool wait_until(Ticks, bool) override { return false; }
    std::int64_t time_of_day_hundredths() override { return 0; }
    void wait_for_device(int fd, short events, std::chrono::milliseconds most) override {
        wait_for_descriptor(fd, events, most);
    }
    void device_notice(const std::string& message) override { notices.push_back(message); }
};

// The person learns where each printout went and which printer failed, with absolute paths; a
// FIFO without a reader is named at once, before the wait for a reader runs out.
TEST(ReportingPrinter, SaysWhereEachPrintoutWentAndWhichPrinterFailed) {
    TempDir dir;
    const fs::path here = fs::current_path();
    fs::current_path(dir.path);
    struct Restore {
        fs::path to;
        ~Restore() { fs::current_path(to); }
    } restore{here};
    const std::string abs = fs::canonical(dir.path).string();
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    struct {
        std::string setting;
        std::unique_ptr<PrinterDevice> device;
        std::vector<std::string> notices;
        int failure;  // 0: none
    } cases[] = {
        {"file:out.prn",
         std::make_unique<AppendFilePrinter>("out.prn"),
         {"printed to " + abs + "/out.prn"},
         0},
        {"./missing/lp0",
         std::make_unique<DevicePrinter>("./missing/lp0"),
         {"the printer " + abs +
          "/missing/lp0 is not there (Fehler 68); MUSTRINA_PRINTER "
          "chooses another printer"},
         68},
        {"fifo",
         std::make_unique<DevicePrinter>("fifo", 50ms),
         {"the printer " + abs +
              "/fifo is a FIFO that nobody reads; waiting 0 s for a reader, "
              "then Fehler 24",
          "the printer " + abs +
              "/fifo is not ready (Fehler 24); MUSTRINA_PRINTER chooses "
              "another printer"},
         24},
        {"command:dd of=/dev/null status=none",
         std::make_unique<CommandPrinter>(
             std::vector<std::string>{"dd", "of=/dev/null", "status=none"}),
         {"printed to dd"},
         0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.setting);
        NoticingHost host;
        ReportingPrinter printer(std::move(c.device), c.setting);
        Machine machine(host, &printer);
        const int got = failure_of([&] {
            machine.printer.printer_line("\f");
            machine.printer.end_printout();
        });
        EXPECT_EQ(got, c.failure);
        EXPECT_EQ(host.notices, c.notices);
    }
}

// A device that stops taking bytes: after the timeout without progress, 24; once it reads again
// the retry goes on where the bytes stopped; a reader that has gone is 57.
TEST(PrinterDevices, ADeviceThatTakesNothingTimesOut) {
    TempDir dir;
    const std::string fifo = (dir.path / "port").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    DevicePrinter device(fifo, 300ms);

    const std::string bytes(200000, 'b');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_of([&] { device.send(bytes); }), 24);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

    std::string got;
    char buf[65536];
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    ASSERT_GT(got.size(), 0u);
    ASSERT_LT(got.size(), bytes.size());

    EXPECT_EQ(failure_of([&] { device.send("after"); }), 0);
    while ((n = read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(got.substr(got.size() - 5), "after");

    close(reader);
    EXPECT_EQ(failure_of([&] { device.send("z"); }), 57);
    EXPECT_EQ(failure_of([&] { device.send("z"); }), 24);  // opened again: nobody reads now
}

TEST(FaultyPrinter, FailsOnceAtEachOffsetOfTheOutput) {
    struct Recorder final : PrinterDevice {
        std::string bytes;
        void send(std::string_view b) override { bytes.append(b); }
    } out;
    FaultyPrinter printer(out, {{27, 3}, {24, 0}, {25, 3}, {57, 9}});
    EXPECT_EQ(failure_of([&] { printer.send("abcdef"); }), 24);
    EXPECT_EQ(out.bytes, "");
    EXPECT_EQ(failure_of([&] { printer.send("abcdef"); }), 27);  // in the order given
    EXPECT_EQ(out.bytes, "abc");
    EXPECT_EQ(failure_of([&] { printer.send("def"); }), 25);
    EXPECT_EQ(out.bytes, "abc");
    EXPECT_EQ(failure_of([&] { printer.send(all_bytes()); }), 57);
    EXPECT_EQ(out.bytes, "abc" + all_bytes().substr(0, 6));
    EXPECT_EQ(failure_of([&] { printer.send(all_bytes()); }), 0);
    EXPECT_EQ(printer.bytes_sent(), 9 + 256);
    EXPECT_EQ(out.bytes.substr(9), all_bytes());

    // The failure of the device behind it passes through, and counts nothing.
    MissingPrinter missing;
    FaultyPrinter faulty_missing(missing, {{25, 0}});
    EXPECT_EQ(failure_of([&] { faulty_missing.send("x"); }), 25);
    EXPECT_EQ(failure_of([&] { faulty_missing.send("x"); }), 68);
    EXPECT_EQ(faulty_missing.bytes_sent(), 0);
}

TEST(FaultyPrinter, TakesNumberAtByte) {
    struct Good {
        const char* text;
        int number;
        std::int64_t byte;
    };
    for (const Good g : {Good{"24@0", 24, 0}, Good{"25@17", 25, 17}, Good{"27@4799", 27, 4799},
                         Good{"57@123456789012", 57, 123456789012}, Good{"68@1", 68, 1}}) {
        const PrinterFault f = parse_printer_fault(g.text);
        EXPECT_EQ(f.number, g.number) << g.text;
        EXPECT_EQ(f.byte, g.byte) << g.text;
    }
    for (const char* bad : {"", "24", "@5", "24@", "24@-1", "5@0", "14@3", "0@0", "24@1x", "x@1",
                            "24@ 1", "24@1@2", "+24@1"})
        EXPECT_THROW(parse_printer_fault(bad), std::invalid_argument) << bad;
}

// ---- The replay tool's printer options.

const fs::path kReplay = fs::path(MUSTRINA_BINARY_DIR) / "mustrina-replay";

int run_replay(const std::string& args) {
    const std::string command = kReplay.string() + " " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplayTool, PrintsWhereToldAndInjectsFaults) {
    if (!fs::exists(kReplay)) GTEST_SKIP() << "mustrina-replay is not built";
    TempDir dir;
    const fs::path script = dir.path / "script.txt";
    // Any key ends the intro; D prints; two faults at the same byte need two answers.
    std::ofstream(script)
        << "key a\nwait 0.3\nkey D\nwait 1\nkey Space\nwait 1\nkey Enter\nwait 1\n";
    const std::vector<PrintedLine> page = value_list_page();
    std::string whole;
    for (const PrintedLine& l : page) whole += l.margin + l.text + "\r\n";

    const fs::path plain = dir.path / "plain.prn";
    std::ofstream(plain, std::ios::binary) << "kept";
    EXPECT_EQ(run_replay("--printer " + plain.string() +
                         " --printer-fault 25@100 --printer-fault 68@100 " + script.string()),
              0);
    EXPECT_EQ(read_file(plain),
              "kept" + mustrina::test_support::channel_continues(whole.substr(0, 100), page, 2));

    // Two printouts through a spooler: two jobs, the same page each time.
    const fs::path twice = dir.path / "twice.txt";
    std::ofstream(twice) << "key a\nwait 0.3\nkey D\nwait 1\nkey D\nwait 1\n";
    const fs::path spooled = dir.path / "spooled.prn";
    const fs::path jobs = dir.path / "jobs";
    const fs::path spool = dir.path / "spool";
    std::ofstream(spool) << "#!/bin/sh\ncat >> \"$1\"\necho job >> \"$2\"\n";
    fs::permissions(spool, fs::perms::owner_all);
    EXPECT_EQ(run_replay("--printer 'command:" + spool.string() + " " + spooled.string() + " " +
                         jobs.string() + "' " + twice.string()),
              0);
    EXPECT_EQ(read_file(spooled), whole + whole);
    EXPECT_EQ(read_file(jobs), "job\njob\n");

    const fs::path prefixed = dir.path / "prefixed.prn";
    EXPECT_EQ(run_replay("--printer file:" + prefixed.string() + " --printer-fault 27@0 " +
                         script.string()),
              0);
    EXPECT_EQ(read_file(prefixed), whole);

    for (const char* bad : {"5@0", "24@-1", "24", "x@1"})
        EXPECT_EQ(run_replay(std::string("--printer-fault ") + bad + " " + script.string()), 2)
            << bad;
    EXPECT_EQ(run_replay("--printer file: " + script.string()), 2);
}

}  // namespace
}  // namespace mustrina
