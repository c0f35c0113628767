// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Every output of the tools as the file system sees it: links at the name (compared with what a
// shell's redirection through the same link does), a folder watcher that must never see a file
// before it is whole, signals in the middle of the work, pipes, and long runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "host/terminal_text.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A PDF's creation time taken out (its only part that changes from run to run); other files
// as they are.
std::string without_date(std::string bytes) {
    const std::size_t at = bytes.find("/CreationDate (");
    if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) + 1 - at);
    return bytes;
}

struct Outputs : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mustrina-outputs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A shell command in the test's folder; $BIN is the folder of the tools.
    Result shell(const std::string& command) {
        const std::string out = (dir / ".stdout").string(), err = (dir / ".stderr").string();
        const std::string cmd = "cd '" + dir.string() +
                                "' && export BIN='" MUSTRINA_BINARY_DIR "' && (" + command +
                                ") >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    // Every name below `folder`, links and hidden files included.
    std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            out.push_back(fs::relative(e.path(), folder).string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// One kind of output: the command that writes it to PATH (run in the test's folder), and the
// name ending it needs.
struct Kind {
    const char* what;
    const char* suffix;
    std::string command;  // with PATH in it
};

std::string with_path(std::string command, const std::string& path) {
    for (std::size_t at; (at = command.find("PATH")) != std::string::npos;)
        command.replace(at, 4, path);  // the tests' names need no quoting
    return command;
}

std::vector<Kind> kinds() {
    const std::string render = "\"$BIN/mustrina-render\" --quiet --passes 300 ";
    const std::string replay = "\"$BIN/mustrina-replay\" - <<'EOF'\nkey Space\nwait 0.3\n";
    const std::string atlas =
        "\"$BIN/mustrina-atlas\" --vary x=1..2 --passes 300 --jobs 1 --cell-scale 8 ";
    return {
        {"render --png", ".png", render + "--png PATH"},
        {"render --raw", ".raw", render + "--raw PATH"},
        {"render --gif", ".gif", render + "--gif PATH"},
        {"replay shot (PNG)", ".png", replay + "shot PATH\nEOF\n"},
        {"replay shot (raw)", ".raw", replay + "shot PATH\nEOF\n"},
        {"replay state", ".json", replay + "state PATH\nEOF\n"},
        {"replay record", ".gif", replay + "record PATH\nwait 0.3\nstop\nEOF\n"},
        {"render --pdf", ".pdf", render + "--pdf PATH"},
        {"render --png --scale", ".png", render + "--scale 2 --png PATH"},
        {"atlas --png", ".png", atlas + "--png PATH"},
    };
}

// A link at the output name, four ways, for every kind of output: the tool does what
// "cat FILE > LINK" does on this machine (fs.protected_symlinks and the permissions decide), and
// the link stays a link to the same place.
TEST_F(Outputs, ALinkAtTheNameIsWrittenThroughAsAShellRedirectWritesIt) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        const char* link_at;    // the output's name, in the test's folder
        std::string points_to;  // the link's text
        const char* target;     // the file the link leads to, relative to the folder; "" none
    };
    for (const Kind& kind : kinds()) {
        const std::string name = std::string("out") + kind.suffix;
        const Case cases[] = {
            {"a link in one's own folder", name.c_str(),
             "elsewhere/real" + std::string(kind.suffix), "elsewhere/real"},
            {"a link planted by another user in a sticky folder", "sticky/out",
             "../mine" + std::string(kind.suffix), "mine"},
            {"a dangling link", name.c_str(), "elsewhere/new" + std::string(kind.suffix),
             "elsewhere/new"},
            {"a link to a device", name.c_str(), "/dev/null", ""},
        };
        // What the tool writes when nothing is in the way.
        fs::remove_all(dir / "ref");
        fs::create_directories(dir / "ref");
        const std::string plain = "ref/plain" + std::string(kind.suffix);
        ASSERT_EQ(shell(with_path(kind.command, plain)).status, 0) << kind.what;
        const std::string bytes = without_date(slurp(dir / plain));
        ASSERT_FALSE(bytes.empty()) << kind.what;

        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            const bool planted = std::string(c.link_at) == "sticky/out";
            if (planted && !root) continue;  // planting as another user needs root
            const std::string link_at =
                planted ? "sticky/out" + std::string(kind.suffix) : std::string(c.link_at);
            const fs::path target =
                *c.target ? dir / (std::string(c.target) + kind.suffix) : fs::path("/dev/null");
            const auto set_up = [&] {
                fs::remove_all(dir / "elsewhere");
                fs::remove_all(dir / "sticky");
                fs::remove(dir / name);
                fs::remove(dir / ("mine" + std::string(kind.suffix)));
                fs::create_directories(dir / "elsewhere");
                fs::create_directories(dir / "sticky");
                fs::permissions(dir / "sticky", fs::perms::all | fs::perms::sticky_bit);
                if (*c.target && std::string(c.what) != "a dangling link") write(target, "old\n");
                fs::create_symlink(c.points_to, dir / link_at);
                // Another user's link: owned by nobody.
                if (planted) {
                    ASSERT_EQ(::lchown((dir / link_at).c_str(), 65534, 65534), 0);
                }
            };
            const auto outcome = [&](const Result& r) {
                std::string s = r.status == 0 ? "written" : "refused";
                if (*c.target)
                    s += ", target " +
                         (fs::exists(target) ? without_date(slurp(target)) : "missing");
                return s;
            };

            set_up();
            write(dir / "ref/bytes", bytes);
            const std::string by_shell = outcome(shell("cat ref/bytes > '" + link_at + "'"));
            set_up();
            const Result r = shell(with_path(kind.command, link_at));
            std::string by_tool = outcome(r);
            if (by_tool.find(bytes) != std::string::npos)
                by_tool.replace(by_tool.find(bytes), bytes.size(), "the output");
            std::string expected = by_shell;
            if (expected.find(bytes) != std::string::npos)
                expected.replace(expected.find(bytes), bytes.size(), "the output");
            EXPECT_EQ(by_tool, expected) << r.err;

            EXPECT_TRUE(fs::is_symlink(dir / link_at));
            EXPECT_EQ(fs::read_symlink(dir / link_at).string(), c.points_to);
            struct stat st {};
            ASSERT_EQ(::stat("/dev/null", &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
            // No temporary file is left anywhere.
            for (const std::string& n : names(dir))
                EXPECT_EQ(n.find(".tmp-"), std::string::npos) << n;
        }
    }
}

// A folder watcher sees every output of every kind, PDF pages and the numbered names included,
// only when it is whole: its final name comes by a rename of the whole file (IN_MOVED_TO), and
// no file is closed after writing under a final name (IN_CLOSE_WRITE).
TEST_F(Outputs, AFolderWatcherNeverSeesAnOutputBeforeItIsWhole) {
    fs::create_directories(dir / "w");
    // Numbered names: taken ones (a file, a link) are passed over and kept.
    write(dir / "w/mustrina-page-001.pdf", "someone else's\n");
    fs::create_symlink("nowhere", dir / "w/mustrina-page-002.pdf");
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, (dir / "w").c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);

    std::vector<std::string> expected;
    for (const Kind& kind : kinds()) {
        const std::string name = "w/out-" + std::to_string(expected.size()) + kind.suffix;
        const Result r = shell(with_path(kind.command, name));
        ASSERT_EQ(r.status, 0) << kind.what << ": " << r.err;
        expected.push_back(name.substr(2));
    }
    // Two printouts as PDF pages.
    const Result r = shell(
        "\"$BIN/mustrina-replay\" --printer pdf:w - <<'EOF'\nkey a\nwait 0.3\nkey D\nwait 1\nkey "
        "D\n"
        "wait 1\nEOF\n");
    ASSERT_EQ(r.status, 0) << r.err;
    expected.push_back("mustrina-page-003.pdf");
    expected.push_back("mustrina-page-004.pdf");

    std::map<std::string, std::vector<std::uint32_t>> events;
    alignas(inotify_event) char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0) events[e->name].push_back(e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO));
            p += sizeof(inotify_event) + e->len;
        }
    ::close(fd);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(events[name], std::vector<std::uint32_t>{IN_MOVED_TO});
        EXPECT_GT(fs::file_size(dir / "w" / name), 0u);
        events.erase(name);
    }
    // Everything else the watcher saw was a hidden temporary file.
    for (const auto& [name, masks] : events) EXPECT_EQ(name[0], '.') << name;
    EXPECT_EQ(slurp(dir / "w/mustrina-page-001.pdf"), "someone else's\n");
    EXPECT_EQ(fs::read_symlink(dir / "w/mustrina-page-002.pdf"), "nowhere");
}

// Starts `command` under sh in the folder, lets it work for a random while and sends `sig`;
// returns its status and what it said.
Result interrupted(const fs::path& dir, const std::string& command, int sig, std::mt19937& rng) {
    const fs::path err = dir / ".stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(99);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(e, 2);
        ::setenv("BIN", MUSTRINA_BINARY_DIR, 1);
        // Whatever the test runner ignores, the tool gets the ordinary dispositions.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        ::_exit(98);
    }
    // Once its output is begun (the signals are caught by then), any moment will do: whatever
    // it is, only whole files may be left.
    const auto begun = [&] {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
        return false;
    };
    int raw = 0;
    while (!begun())
        if (::waitpid(child, &raw, WNOHANG) == child) return {-2, "", slurp(err)};
    ::usleep(std::uniform_int_distribution<unsigned>(0, 400'000)(rng));
    ::kill(child, sig);
    ::waitpid(child, &raw, 0);
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", slurp(err)};
    fs::remove(err);
    return r;
}

// SIGINT, SIGTERM and SIGHUP at random moments of a long film: the temporary file goes, nothing
// else is left, the status is 128 + the signal and one line says so.
TEST_F(Outputs, ASignalInTheMiddleLeavesNothingButWholeFiles) {
    std::mt19937 rng(std::random_device{}());
    const char* const commands[] = {
        "\"$BIN/mustrina-render\" --passes 100000000 --frame-every 1 --tempo 2 --gif film.gif",
        "\"$BIN/mustrina-replay\" script.txt",
        // The page's pictures are drawn into a hidden folder beside it.
        "\"$BIN/mustrina-atlas\" --vary x=1..4 --passes 100000000 --jobs 2 --html page.html",
    };
    write(dir / "script.txt", "shot first.png\nrecord film.gif\nwait 100000\n");
    for (const char* command : commands)
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(std::string(command) + ", signal " + std::to_string(sig));
                const Result r = interrupted(dir, command, sig, rng);
                EXPECT_EQ(r.status, 128 + sig) << r.err;
                const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_NE(r.err.find(std::string("stopped by ") + name), std::string::npos)
                    << r.err;
                for (const std::string& n : names(dir)) {
                    EXPECT_TRUE(n == "script.txt" || n == "first.png") << n;
                    if (n == "first.png") {
                        EXPECT_GT(fs::file_size(dir / n), 1000u);
                    }
                }
                fs::remove(dir / "first.png");
            }
}

// "-" is standard output for every picture and standard input for --from and a script; the
// count moves to standard error then, and --quiet drops it.
TEST_F(Outputs, StandardOutputAndInputByTheNameDash) {
    Result r = shell("\"$BIN/mustrina-render\" --raw - | wc -c");
    EXPECT_EQ(r.out, "307200\n");
    EXPECT_EQ(r.err, "passes: 1554\n");
    r = shell("\"$BIN/mustrina-render\" --quiet --raw - | wc -c");
    EXPECT_EQ(r.err, "");
    r = shell("\"$BIN/mustrina-render\" --quiet --raw plain.raw");
    EXPECT_EQ(r.out, "");
    r = shell("\"$BIN/mustrina-render\" --raw /dev/stdout > via-link.raw");
    EXPECT_EQ(r.err, "passes: 1554\n");
    EXPECT_EQ(slurp(dir / "via-link.raw"), slurp(dir / "plain.raw"));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    // As a user who cannot write in /dev, where the link /dev/stdout stands.
    // (Only where that user can reach the build: a root of 0700, as a fresh chroot may have,
    // keeps it out.)
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c ";
    fs::permissions(dir, fs::perms::all);
    if (::geteuid() == 0 && std::system("command -v setpriv >/dev/null") == 0 &&
        shell(as_nobody + "'test -x \"$BIN/mustrina-render\" && test -w .'").status == 0) {
        r = shell(as_nobody + "'\"$BIN/mustrina-render\" --raw /dev/stdout > by-nobody.raw'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(slurp(dir / "by-nobody.raw"), slurp(dir / "plain.raw"));
    }
    // A PNG and a GIF through a pipe, read back through a pipe.
    r = shell(
        "\"$BIN/mustrina-render\" --x 13 --mirror --png - 2>/dev/null | cat |"
        " \"$BIN/mustrina-render\" --from - --raw - 2>/dev/null > again.raw &&"
        " \"$BIN/mustrina-render\" --x 13 --mirror --raw direct.raw");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "again.raw"), slurp(dir / "direct.raw"));
    r = shell("\"$BIN/mustrina-render\" --passes 20 --gif - --png p.png | head -c 6");
    EXPECT_EQ(r.out, "GIF89a");
    // The outputs made whole in memory first (a poster, an enlarged picture, a contact sheet).
    r = shell("\"$BIN/mustrina-render\" --pdf - | cat > poster.pdf");
    EXPECT_EQ(slurp(dir / "poster.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(r.err, "passes: 1554\n");
    r = shell("\"$BIN/mustrina-render\" --scale 2 --png - | wc -c");
    EXPECT_NE(r.out, "0\n");
    EXPECT_EQ(r.err, "passes: 1554\n");
    r = shell("\"$BIN/mustrina-atlas\" --vary x=1..2 --passes 30 --png - | cat > sheet.png");
    EXPECT_EQ(slurp(dir / "sheet.png").substr(1, 3), "PNG");
    EXPECT_EQ(r.err, "cells: 2\n");
    r = shell("printf 'key Space\\nwait 0.2\\nshot -\\n' | \"$BIN/mustrina-replay\" - | wc -c");
    EXPECT_EQ(r.out, "307200\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // "--" ends the options: a script may be called "-x".
    write(dir / "-x", "wait 0.1\nshot x.raw\n");
    r = shell("\"$BIN/mustrina-replay\" -- -x");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir / "x.raw"), 307200u);
    for (const char* tool : {"mustrina-render", "mustrina-replay"}) {
        EXPECT_EQ(shell(std::string("\"$BIN/") + tool + "\" -V").out,
                  shell(std::string("\"$BIN/") + tool + "\" --version").out);
        EXPECT_EQ(shell(std::string("\"$BIN/") + tool + "\" -h").out,
                  shell(std::string("\"$BIN/") + tool + "\" --help").out);
    }
    EXPECT_EQ(shell("\"$BIN/mustrina-render\" --color-off --raw - | md5sum").out,
              shell("\"$BIN/mustrina-render\" --colour-off --raw - | md5sum").out);
}

// Two outputs cannot be one file, however it is named: one line, status 2, nothing written.
TEST_F(Outputs, TwoOutputsOfOneFileAreRefused) {
    write(dir / "there.png", "old\n");
    fs::create_symlink("there.png", dir / "alias.png");
    const std::string atlas = "mustrina-atlas --vary x=1..2 ";
    const std::string cases[] = {"mustrina-render --gif x --png x",
                                 "mustrina-render --gif x --raw x",
                                 "mustrina-render --gif x --png ./x",
                                 "mustrina-render --gif there.png --png alias.png",
                                 "mustrina-render --gif - --raw -",
                                 "mustrina-render --gif /dev/stdout --png -",
                                 "mustrina-render --pdf x --png x",
                                 "mustrina-render --gif x --pdf x",
                                 "mustrina-render --pdf /dev/stdout --raw -",
                                 atlas + "--png x --html x",
                                 atlas + "--png there.png --html alias.png",
                                 atlas + "--png x-pictures --html x.html"};
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const Result r = shell("\"$BIN/" + args.substr(0, args.find(' ')) + "\"" +
                               args.substr(args.find(' ')) + " >out");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("give each output a file of its own"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_EQ(fs::file_size(dir / "out"), 0u);
        EXPECT_EQ(slurp(dir / "there.png"), "old\n");
    }
}

// Every 2P passes cancel out, P the period of the path: a count and the count 2P higher draw one
// screen, with the mirror, with mirrored stamps that do not fit (error 5) and with a tile; and
// the largest counts are those less whole double periods.
TEST_F(Outputs, PassesThatDifferByTwoPeriodsDrawOneScreen) {
    const char* const patterns[] = {
        "--x 7 --y 3 --mirror",
        "--x 5 --y 9 --b 10 --s 22 --mirror",  // every pass with X below 24 drops its mirror stamp
        "--x 11 --y 6 --h 13 --tile AbCdEfG --mirror",
        "--x 40 --y 1 --i 0.5",
    };
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        const std::string render = std::string("\"$BIN/mustrina-render\" ") + pattern;
        const Result cycle = shell(render + " --cycle --raw /dev/null");
        ASSERT_EQ(cycle.status, 0) << cycle.err;
        const long long period = std::stoll(cycle.out.substr(cycle.out.find(' ') + 1));
        const long long max = 9223372036854775807LL;
        for (const long long n : {0LL, 1LL, 17LL, period, 2 * period - 1}) {
            const long long above = n + 2 * period;
            const long long far = n + (max - n) / (2 * period) * (2 * period);
            shell(render + " --passes " + std::to_string(n) + " --raw a.raw");
            const Result r = shell(render + " --passes " + std::to_string(above) + " --raw b.raw");
            EXPECT_EQ(r.out, "passes: " + std::to_string(above) + "\n");
            shell(render + " --passes " + std::to_string(far) + " --png c.png");
            shell("\"$BIN/mustrina-render\" --from c.png --raw c.raw");
            EXPECT_EQ(slurp(dir / "a.raw"), slurp(dir / "b.raw")) << n;
            EXPECT_EQ(slurp(dir / "a.raw"), slurp(dir / "c.raw")) << n << " and " << far;
        }
        // Not every count is the same: one pass more changes the screen.
        shell(render + " --passes 5 --raw a.raw");
        shell(render + " --passes 6 --raw b.raw");
        EXPECT_NE(slurp(dir / "a.raw"), slurp(dir / "b.raw"));
    }
}

// A session's real count, reached by the program on the replay's clock, and the largest count of
// the same class: the render of both is the screen the program showed.
TEST_F(Outputs, AHugeCountIsTheScreenTheProgramShowsAfterTheReducedCount) {
    write(dir / "s.txt", "key Space\nwait 37\nkey S\nwait 11\nshot seen.png\nshot seen.raw\n");
    Result r = shell("\"$BIN/mustrina-replay\" s.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    r = shell("\"$BIN/mustrina-render\" --from seen.png --raw again.raw");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(slurp(dir / "again.raw"), slurp(dir / "seen.raw"));
    const long long reached = std::stoll(r.out.substr(r.out.find(' ') + 1));
    const long long period = std::stoll(
        shell("\"$BIN/mustrina-render\" --from seen.png --cycle --raw /dev/null").out.substr(7));
    for (const long long huge : {2250582574LL, 9223372036854775807LL}) {
        const long long n = huge - (huge - reached) % (2 * period);  // of the class of `reached`
        r = shell("\"$BIN/mustrina-render\" --from seen.png --passes " + std::to_string(n) +
                  " --raw huge.raw");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(slurp(dir / "huge.raw"), slurp(dir / "seen.raw")) << n;
        // And the count itself equals its reduced count.
        const long long reduced = (huge - 1) % (2 * period) + 1;
        shell("\"$BIN/mustrina-render\" --from seen.png --passes " + std::to_string(huge) +
              " --raw a.raw");
        shell("\"$BIN/mustrina-render\" --from seen.png --passes " + std::to_string(reduced) +
              " --raw b.raw");
        EXPECT_EQ(slurp(dir / "a.raw"), slurp(dir / "b.raw")) << huge;
    }
}

// Messages show every control byte escaped: C0, DEL, the C1 controls and bytes that are no part
// of a character; the rest of UTF-8 stays as it is.
TEST(TerminalText, ControlsOfEveryKindAreEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\x1b[2Jb\x07", "a\\x1b[2Jb\\x07"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},  // U+009B, CSI
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        {"\xc2\xa0\xc3\xa4\xe2\x94\x80\xf0\x9f\x98\x80",
         "\xc2\xa0\xc3\xa4\xe2\x94\x80\xf0\x9f\x98\x80"},
        {"\x9b"
         "1m",
         "\\x9b1m"},                          // a lone C1 byte
        {"\xe2\x94", "\\xe2\\x94"},           // cut short
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(mustrina::one_line(c.in), c.out) << c.in;
}

// The writer on its own: a failed or abandoned output leaves the name as it was.
TEST_F(Outputs, AnOutputNotCommittedLeavesTheNameAsItWas) {
    write(dir / "keep.txt", "old\n");
    {
        mustrina::OutputFile out((dir / "keep.txt").string());
        out.write("new, but never finished");
    }
    EXPECT_EQ(slurp(dir / "keep.txt"), "old\n");
    EXPECT_EQ(names(dir), std::vector<std::string>{"keep.txt"});
    // A numbered output takes the first free name when it is committed, not before.
    mustrina::OutputFile a = mustrina::OutputFile::numbered(dir.string(), "n-", ".txt");
    mustrina::OutputFile b = mustrina::OutputFile::numbered(dir.string(), "n-", ".txt");
    b.write("b");
    a.write("a");
    EXPECT_EQ(names(dir).size(), 3u);  // keep.txt and two hidden temporary files
    EXPECT_EQ(b.commit(), (dir / "n-001.txt").string());
    EXPECT_EQ(a.commit(), (dir / "n-002.txt").string());
    EXPECT_EQ(slurp(dir / "n-001.txt"), "b");
    EXPECT_EQ(names(dir), (std::vector<std::string>{"keep.txt", "n-001.txt", "n-002.txt"}));
    EXPECT_THROW(mustrina::write_output((dir / "gone/x").string(), "x"), mustrina::OutputError);
}

}  // namespace
