#include <gtest/gtest.h>

#include "support/failure_of.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "extras/value_list.h"
#include "host/printer_devices.h"
#include "support/channel_model.h"
#include "platform/failure.h"
#include "platform/printer.h"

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

    unsetenv("MUSTRINA_PRINTER");
    EXPECT_EQ(printer_setting_from_environment(), "/dev/lp0");
    setenv("MUSTRINA_PRINTER", "", 1);
    EXPECT_EQ(printer_setting_from_environment(), "/dev/lp0");
    setenv("MUSTRINA_PRINTER", "command:lp -d office", 1);
    EXPECT_EQ(printer_setting_from_environment(), "command:lp -d office");
    unsetenv("MUSTRINA_PRINTER");
}

// Real conditions of this machine, each with its number; a retry meets the same condition.
TEST(PrinterDevices, ReportTheCauseOfAFailure) {
    TempDir dir;
    const std::string fifo = (dir.path / "no-reader").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string setting;
        int number;
    };
    const Case cases[] = {
        {"/nonexistent/lp0", 68},                               // no such device
        {fifo, 68},                                             // a device nobody answers
        {"file:" + (dir.path / "missing" / "out.prn").string(), 68},  // no such directory
        {"command:mustrina-no-such-spooler -x", 68},            // no such program
        {"file:/dev/full", 57},                                 // a full medium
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

TEST(PrinterDevices, AProgramReadsTheBytesOnItsStandardInput) {
    TempDir dir;
    const fs::path p = dir.path / "spooled.prn";
    {
        auto device = make_printer("command:dd of=" + p.string() + " status=none");
        device->send(all_bytes());
        for (int i = 0; i < 100; ++i) device->send("x");
    }  // the end of the run: input closed, program waited for
    EXPECT_EQ(read_file(p), all_bytes() + std::string(100, 'x'));
}

// A spooler that stops reading: 57, and the next attempt starts it afresh.
TEST(PrinterDevices, ASpoolerThatExitsEarlyFailsWith57) {
    TempDir dir;
    const fs::path p = dir.path / "spooled.prn";
    auto device = make_printer("command:dd of=" + p.string() +
                               " bs=1 count=10 status=none oflag=append conv=notrunc");
    int number = 0;
    int sent = 0;
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (number == 0 && std::chrono::steady_clock::now() < give_up) {
        number = failure_of([&] { device->send("a"); });
        if (number == 0) ++sent;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(number, 57);
    EXPECT_GE(sent, 10);
    EXPECT_EQ(failure_of([&] { device->send("XYZ"); }), 0);
    device.reset();
    EXPECT_EQ(read_file(p), "aaaaaaaaaaXYZ");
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
    EXPECT_EQ(failure_of([&] { device.send("z"); }), 68);  // reopened: nobody there now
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
    std::ofstream(script) << "key a\nwait 0.3\nkey D\nwait 1\nkey Space\nwait 1\nkey Enter\nwait 1\n";
    const std::vector<PrintedLine> page = value_list_page();
    std::string whole;
    for (const PrintedLine& l : page) whole += l.margin + l.text + "\r\n";

    const fs::path plain = dir.path / "plain.prn";
    std::ofstream(plain, std::ios::binary) << "kept";
    EXPECT_EQ(run_replay("--printer " + plain.string() + " --printer-fault 25@100 --printer-fault 68@100 " +
                         script.string()),
              0);
    EXPECT_EQ(read_file(plain), "kept" + mustrina::test_support::channel_continues(whole.substr(0, 100), page, 2));

    const fs::path spooled = dir.path / "spooled.prn";
    EXPECT_EQ(run_replay("--printer 'command:dd of=" + spooled.string() + " status=none' " + script.string()), 0);
    EXPECT_EQ(read_file(spooled), whole);

    const fs::path prefixed = dir.path / "prefixed.prn";
    EXPECT_EQ(run_replay("--printer file:" + prefixed.string() + " --printer-fault 27@0 " + script.string()), 0);
    EXPECT_EQ(read_file(prefixed), whole);

    for (const char* bad : {"5@0", "24@-1", "24", "x@1"})
        EXPECT_EQ(run_replay(std::string("--printer-fault ") + bad + " " + script.string()), 2) << bad;
    EXPECT_EQ(run_replay("--printer file: " + script.string()), 2);
}

}  // namespace
}  // namespace mustrina
