// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "extras/value_list.h"
#include "host/printers/printer_devices.h"
#include "platform/cp437.h"
#include "platform/failure.h"
#include "run/replay.h"
#include "support/channel_model.h"
#include "support/screen_views.h"

namespace mustrina {
namespace {

namespace fs = std::filesystem;

using Snapshot = std::vector<std::uint8_t>;
using test_support::snapshot;

struct Recorder final : PrinterDevice {
    std::string bytes;
    void send(std::string_view b) override { bytes.append(b); }
};

// One line of the page as sent: margin (possibly none), text; the line end follows.
struct Line {
    std::string margin, text;
};

// A rule of the form: its seven column widths, filled and joined.
std::string rule(const char* left, const char* fill, const char* cross, const char* right) {
    std::string out = left;
    const int widths[7] = {4, 4, 4, 4, 4, 11, 29};
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < widths[i]; ++j) out += fill;
        out += i < 6 ? cross : right;
    }
    return cp437(out);
}

// The page, built from the form's layout rather than from the program's texts.
std::vector<Line> expected_page() {
    const std::string m(10, ' ');
    std::vector<Line> page;
    page.push_back({m, cp437("Werteliste für > MUSTRINA <")});
    page.push_back({"", ""});
    page.push_back({m, rule("┌", "─", "┬", "┐")});
    page.push_back(
        {m, cp437("│  X │  Y │  H │  B │  S │Gespeichert│         Bemerkungen         │")});
    std::string separator = rule("├", "─", "┼", "┤");
    // " als " in the middle of the Gespeichert column (bytes 26 .. 36 of the line).
    const std::string dash = cp437("─");
    separator.replace(26 + 5, 5, " als ");
    page.push_back({m, separator});
    for (int i = 0; i < 24; ++i) {
        page.push_back({m, rule("│", " ", "│", "│")});
        page.push_back({m, rule("├", "-", "┼", "┤")});
    }
    page.push_back({m, rule("│", " ", "│", "│")});
    page.push_back({m, rule("└", "─", "┴", "┘")});
    page.push_back({"", ""});
    page.push_back({"", ""});
    page.push_back({m, cp437("Fragen, Probleme, Wünsche ...") + "      "});
    page.push_back({m, std::string(13, ' ') + "... " + cp437(value_list_contact())});
    page.push_back({"", "\f"});
    return page;
}

std::string bytes_of(const std::vector<Line>& page, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < page.size(); ++i) out += page[i].margin + page[i].text + "\r\n";
    return out;
}

using mustrina::test_support::channel_continues;

// The line that holds byte `offset` of the page.
std::size_t line_of(const std::vector<Line>& page, std::int64_t offset) {
    std::int64_t start = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        start += static_cast<std::int64_t>(page[i].margin.size() + page[i].text.size() + 2);
        if (offset < start) return i;
    }
    return page.size();
}

std::int64_t line_start(const std::vector<Line>& page, std::size_t line) {
    std::int64_t start = 0;
    for (std::size_t i = 0; i < line; ++i)
        start += static_cast<std::int64_t>(page[i].margin.size() + page[i].text.size() + 2);
    return start;
}

ReplayOptions no_intro(PrinterDevice* printer) {
    ReplayOptions options;
    options.printer = printer;
    options.program.intro = false;
    return options;
}

TEST(ValueList, IsTheSamePageOfSixtyLinesEveryTime) {
    ASSERT_EQ(cp437(value_list_contact()).size(), 50u);
    Recorder printer;
    Replay replay(no_intro(&printer));
    replay.load("wait 0.2\nkey D\nwait 0.3\nkey d\nwait 0.3");
    EXPECT_FALSE(replay.run());
    EXPECT_GT(replay.program.state().passes, 10);  // the pattern went on

    const std::vector<Line> page = expected_page();
    ASSERT_EQ(page.size(), 60u);
    const std::string one = bytes_of(page);
    EXPECT_EQ(printer.bytes, one + one);

    // The page's shape, line by line.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < one.size()) {
        const std::size_t end = one.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(one.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) {
        const std::size_t n = i + 1;
        std::size_t width = 78;
        if (n == 1) width = 37;
        if (n == 2 || n == 56 || n == 57) width = 0;
        if (n == 58) width = 45;
        if (n == 59) width = 77;
        if (n == 60) width = 1;
        EXPECT_EQ(lines[i].size(), width) << "line " << n;
        if (width >= 10 && n != 60) {
            EXPECT_EQ(lines[i].substr(0, 10), std::string(10, ' ')) << "line " << n;
        }
    }
    EXPECT_EQ(lines[59], "\f");
    EXPECT_EQ(one.substr(one.size() - 3), "\f\r\n");

    // Above 127 only the line-drawing bytes and the u-umlaut, apart from the contact setting.
    const std::set<unsigned char> allowed = {218, 194, 191, 196, 179, 195,
                                             197, 180, 192, 193, 217, 129};
    for (std::size_t i = 0; i < 60; ++i) {
        if (i == 58) continue;
        for (unsigned char c : lines[i])
            if (c > 127) {
                EXPECT_TRUE(allowed.count(c)) << "line " << i + 1 << " byte " << int(c);
            }
    }
    EXPECT_EQ(lines[0].find('\x81'), 22u);
    EXPECT_EQ(lines[57].find('\x81'), 29u);
}

TEST(ValueList, LeavesTheScreenAlone) {
    HeadlessHost host;
    Recorder printer;
    Machine m(host, &printer);
    for (int i = 0; i < kScreenPixels; i += 7)
        m.screen.pixels()[i] = static_cast<std::uint8_t>(i % 16);
    const Snapshot before = snapshot(m.screen);
    int statements = 0;
    print_value_list(m, [&](const std::function<void()>& s) {
        ++statements;
        s();
    });
    EXPECT_EQ(statements, 60);
    EXPECT_EQ(snapshot(m.screen), before);
    EXPECT_EQ(printer.bytes, bytes_of(expected_page()));
}

using test_support::panel_text_pixels;
using test_support::question_pixels;

// A printer failure in the middle of the page: the question shows the number, and after a key
// the line that failed is sent again from its start and the page goes on.
TEST(ValueList, AfterAKeyThePageGoesOnFromTheLineThatFailed) {
    const std::vector<Line> page = expected_page();
    struct Case {
        int number;
        std::size_t line;
        std::int64_t at;  // byte within the line (margin, text, CR, LF)
    };
    const Case cases[] = {
        {24, 0, 0},    // the very first byte
        {25, 0, 4},    // inside the margin
        {27, 3, 40},   // inside the text
        {57, 4, 77},   // the last byte of the text
        {68, 6, 78},   // the carriage return
        {24, 7, 79},   // the line feed
        {25, 1, 0},    // the line end of a blank line
        {27, 58, 75},  // late in the contact line
        {57, 59, 0},   // the form feed
        {68, 59, 2},   // the very last byte
    };
    for (const Case& c : cases) {
        const std::int64_t offset = line_start(page, c.line) + c.at;
        SCOPED_TRACE("fault " + std::to_string(c.number) + "@" + std::to_string(offset));
        ASSERT_EQ(line_of(page, offset), c.line);
        Recorder out;
        FaultyPrinter printer(out, {{c.number, offset}});
        Replay replay(no_intro(&printer));
        replay.load("wait 0.2\nkey D\nwait 1\nkey Space\nwait 0.3");
        std::string shown;
        replay.at(parse_seconds("1.1"),
                  [&] { shown = panel_text_pixels(replay.machine.screen, 41); });
        EXPECT_FALSE(replay.run());

        const std::string before = bytes_of(page).substr(0, static_cast<std::size_t>(offset));
        EXPECT_EQ(out.bytes, channel_continues(before, page, c.line));

        EXPECT_EQ(shown, question_pixels(c.number));
        EXPECT_EQ(replay.program.state().tempo, 5555);  // the answer key went nowhere else
    }
}

// The same failure again and again: the question repeats until the printer takes the byte, and
// a retry that failed at once sent nothing more.
TEST(ValueList, ARetryThatFailsAgainAsksAgain) {
    const std::vector<Line> page = expected_page();
    const std::int64_t offset = line_start(page, 10) + 20;
    Recorder out;
    FaultyPrinter printer(out, {{24, offset}, {27, offset}, {68, offset}});
    Replay replay(no_intro(&printer));
    replay.load("wait 0.2\nkey D\nwait 1\nkey a\nwait 1\nkey b\nwait 1\nkey c\nwait 1");
    EXPECT_FALSE(replay.run());
    const std::string before = bytes_of(page).substr(0, static_cast<std::size_t>(offset));
    EXPECT_EQ(out.bytes, channel_continues(before, page, 10));
    EXPECT_EQ(printer.bytes_sent(), static_cast<std::int64_t>(out.bytes.size()));
}

// A printer device that fails once at an offset, keeping the screen as it was at that moment.
struct FailingAt final : PrinterDevice {
    Recorder out;
    const Screen* screen = nullptr;
    std::int64_t offset = 0;
    int number = 0;
    std::int64_t sent = 0;
    Snapshot at_failure;
    void send(std::string_view bytes) override {
        for (char c : bytes) {
            if (sent == offset && at_failure.empty()) {
                at_failure = snapshot(*screen);
                throw Failure{number};
            }
            out.send(std::string_view(&c, 1));
            ++sent;
        }
    }
};

bool panel_equal(const Snapshot& a, const Snapshot& b) {
    for (int y = 102; y <= 137; ++y)
        for (int x = 133; x <= 503; ++x)
            if (a[y * kScreenWidth + x] != b[y * kScreenWidth + x]) return false;
    return true;
}

// After the question the screen under the panel is what it was; Escape drops the rest of the page
// and the pattern goes on, and the next printout starts a fresh page.
TEST(ValueList, EscapeDropsTheRestOfThePageAndRestoresTheScreen) {
    for (const char* answer : {"Esc", "Enter"}) {
        SCOPED_TRACE(answer);
        const bool escape = std::string(answer) == "Esc";
        const std::vector<Line> page = expected_page();
        FailingAt printer;
        printer.offset = line_start(page, 20) + 33;
        printer.number = 27;
        Replay replay(no_intro(&printer));
        printer.screen = &replay.machine.screen;
        // The ball has crossed the panel's rectangle by then, so that there is a pattern to keep.
        replay.load(std::string("wait 1.5\nkey D\nwait 1\nkey ") + answer +
                    "\nwait 0.2\nkey D\nwait 0.3");
        Snapshot during, after;
        std::int64_t passes_at_answer = 0;
        replay.at(parse_seconds("2.4"), [&] { during = snapshot(replay.machine.screen); });
        replay.at(parse_seconds("2.5") + 1, [&] {
            after = snapshot(replay.machine.screen);
            passes_at_answer = replay.program.state().passes;
            const ProgramState& st = replay.program.state();
            // The stamp since the answer lies clear of the panel.
            EXPECT_GT(st.ball_y, 137);
        });
        EXPECT_FALSE(replay.run());

        ASSERT_FALSE(printer.at_failure.empty());
        bool pattern = false;
        for (int y = 102; y <= 137; ++y)
            for (int x = 133; x <= 503; ++x)
                pattern |= printer.at_failure[y * kScreenWidth + x] != 0;
        EXPECT_TRUE(pattern);
        EXPECT_FALSE(panel_equal(during, printer.at_failure));       // the panel was shown
        EXPECT_TRUE(panel_equal(after, printer.at_failure));         // and is gone without a trace
        EXPECT_GT(replay.program.state().passes, passes_at_answer);  // the pattern went on

        const std::string all = bytes_of(page);
        const std::string before = all.substr(0, static_cast<std::size_t>(printer.offset));
        const std::string first = escape ? before : channel_continues(before, page, 20);
        EXPECT_EQ(printer.out.bytes, channel_continues(first, page, 0));
    }
}

// The bytes around a line sent again, exactly: where the printer was inside a line, one line
// end first, then the line whole with its ten blanks; after Escape the next printout is the
// clean page of 4,414 bytes behind that line end. A lone carriage return (the line feed failed)
// leaves the printer inside the line too: without the line end the next line would print over it.
TEST(ValueList, ALineSentAgainStartsOnALineOfItsOwn) {
    const std::vector<Line> page = expected_page();
    const std::string clean = bytes_of(page);
    ASSERT_EQ(clean.size(), 4414u);
    const std::string line10 = std::string(10, ' ') + page[10].text + "\r\n";
    const std::size_t start = static_cast<std::size_t>(line_start(page, 10));
    struct Case {
        std::size_t at;  // within line 10
        const char* line_end;
    };
    const Case cases[] = {{4, "\r\n"}, {43, "\r\n"}, {78, "\r\n"}, {79, "\r\n"}};
    for (const Case& c : cases) {
        for (const char* answer : {"Space", "Esc"}) {
            SCOPED_TRACE(std::to_string(c.at) + " " + answer);
            Recorder out;
            FaultyPrinter printer(out, {{25, static_cast<std::int64_t>(start + c.at)}});
            Replay replay(no_intro(&printer));
            replay.load(std::string("wait 0.2\nkey D\nwait 1\nkey ") + answer +
                        "\nwait 0.3\nkey D\nwait 0.3");
            EXPECT_FALSE(replay.run());
            const std::string failed = clean.substr(0, start + c.at) + c.line_end;
            const bool retried = std::string(answer) == "Space";
            EXPECT_EQ(out.bytes, failed + (retried ? line10 + bytes_of(page, 11) : "") + clean);
        }
    }
}

// A fault at each of the page's first 300 bytes, answered with a key or with Escape: what went out
// is what the printer model of the tests says. Every retried line and the printout after the
// Escape start on a line of their own, whichever byte of a line end the fault hit.
TEST(ValueList, AFaultAtAnyByteLeavesEveryLineOnALineOfItsOwn) {
    const std::vector<Line> page = expected_page();
    const std::string clean = bytes_of(page);
    for (std::int64_t offset = 0; offset < 300; ++offset) {
        for (const char* answer : {"Space", "Esc"}) {
            SCOPED_TRACE("fault at " + std::to_string(offset) + ", answered with " + answer);
            Recorder out;
            FaultyPrinter printer(out, {{57, offset}});
            Replay replay(no_intro(&printer));
            replay.load(std::string("wait 0.2\nkey D\nwait 1\nkey ") + answer +
                        "\nwait 0.3\nkey D\nwait 0.3");
            EXPECT_FALSE(replay.run());
            const std::string before = clean.substr(0, static_cast<std::size_t>(offset));
            const std::string first = std::string(answer) == "Esc"
                                          ? before
                                          : channel_continues(before, page, line_of(page, offset));
            ASSERT_EQ(out.bytes, channel_continues(first, page, 0));
        }
    }
}

// A printer that prints each printout as a job and loses the first ones as a whole at their end.
struct JobPrinter final : PrinterDevice {
    std::string job;
    std::vector<std::string> printed, lost, given_up;
    std::vector<int> failures;  // the numbers of the jobs to lose, in turn
    void send(std::string_view b) override { job.append(b); }
    void end_printout() override {
        std::string done = std::move(job);
        job.clear();
        if (failures.empty()) {
            printed.push_back(done);
            return;
        }
        const int number = failures.front();
        failures.erase(failures.begin());
        lost.push_back(done);
        throw Failure{number};
    }
    bool abandon_printout() override {
        given_up.push_back(job);
        job.clear();
        return true;
    }
};

// A printout lost as a whole at its end (a spooler's job that failed or did not end): the
// question comes on the page's last line, and its retry sends the whole page again as a new
// printout; Escape drops it. A page given up in the middle of a job leaves no line end to the
// next job, which is a fresh stream.
TEST(ValueList, APrintoutLostAsAWholeIsSentAgainAsAWhole) {
    const std::vector<Line> page = expected_page();
    const std::string clean = bytes_of(page);
    for (const int number : {57, 24}) {
        for (const char* answer : {"Space", "Esc"}) {
            SCOPED_TRACE(std::to_string(number) + " " + answer);
            const bool retried = std::string(answer) == "Space";
            JobPrinter printer;
            // A retry that is lost again asks again; Enter then prints it.
            printer.failures =
                retried ? std::vector<int>{number, number} : std::vector<int>{number};
            Replay replay(no_intro(&printer));
            replay.load(std::string("wait 0.2\nkey D\nwait 1\nkey ") + answer +
                        "\nwait 1\nkey Enter\nwait 1\nkey D\nwait 0.3");
            std::string shown;
            replay.at(parse_seconds("1.1"),
                      [&] { shown = panel_text_pixels(replay.machine.screen, 41); });
            EXPECT_FALSE(replay.run());

            EXPECT_EQ(shown, question_pixels(number));
            EXPECT_EQ(printer.lost, std::vector<std::string>(retried ? 2 : 1, clean));
            EXPECT_EQ(printer.printed, std::vector<std::string>(retried ? 2 : 1, clean));
            // Escape gives up a printout of which nothing is left unsent.
            EXPECT_EQ(printer.given_up, std::vector<std::string>(retried ? 0 : 1, ""));
        }
    }

    JobPrinter jobs;
    const std::int64_t inside = line_start(page, 20) + 33;
    FaultyPrinter printer(jobs, {{27, inside}});
    Replay replay(no_intro(&printer));
    replay.load("wait 0.2\nkey D\nwait 1\nkey Esc\nwait 0.3\nkey D\nwait 0.3");
    EXPECT_FALSE(replay.run());
    EXPECT_EQ(jobs.given_up, std::vector<std::string>{clean.substr(0, inside)});
    EXPECT_EQ(jobs.printed, std::vector<std::string>{clean});
}

// A directory of its own for one test.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "mustrina-value-list-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Real spoolers: one that fails its first job (it reads 1,000 bytes and ends) and then prints,
// and one that never ends. The page arrives whole, once per printout, or the user is told.
TEST(ValueList, ASpoolerGetsEveryPageOrTheUserIsTold) {
    TempDir dir;
    const fs::path out = dir.path / "printed";
    const fs::path tried = dir.path / "tried";
    const fs::path spool = dir.path / "spool";
    std::ofstream(spool) << "#!/bin/sh\n"
                            "if [ ! -e \"$2\" ]; then\n"
                            "  : > \"$2\"\n"
                            "  exec dd bs=1000 count=1 iflag=fullblock of=/dev/null status=none\n"
                            "fi\n"
                            "cat >> \"$1\"\n";
    fs::permissions(spool, fs::perms::owner_all);
    const std::string clean = bytes_of(expected_page());
    {
        CommandPrinter printer({spool.string(), out.string(), tried.string()});
        Replay replay(no_intro(&printer));
        replay.load("wait 0.2\nkey D\nwait 1\nkey Space\nwait 1\nkey D\nwait 0.5");
        std::string shown, after_first;
        replay.at(parse_seconds("1.1"),
                  [&] { shown = panel_text_pixels(replay.machine.screen, 41); });
        replay.at(parse_seconds("2.1"), [&] { after_first = read_file(out); });
        EXPECT_FALSE(replay.run());
        EXPECT_EQ(shown, question_pixels(57));
        EXPECT_EQ(after_first, clean);  // there at its form feed, not at the end of the run
    }
    EXPECT_EQ(read_file(out), clean + clean);

    CommandPrinter never_ends({"/bin/sleep", "100000"}, std::chrono::milliseconds(300),
                              std::chrono::milliseconds(300));
    Replay replay(no_intro(&never_ends));
    replay.load("wait 0.2\nkey D\nwait 1\nkey Esc\nwait 0.3");
    std::string shown;
    std::int64_t passes_at_question = 0;
    replay.at(parse_seconds("1.1"), [&] {
        shown = panel_text_pixels(replay.machine.screen, 41);
        passes_at_question = replay.program.state().passes;
    });
    EXPECT_FALSE(replay.run());
    EXPECT_EQ(shown, question_pixels(24));
    EXPECT_GT(replay.program.state().passes, passes_at_question);  // and the pattern went on
}

}  // namespace
}  // namespace mustrina
