// The command-line tools as a user runs them: options, messages, exit statuses and files.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

struct Tools : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mustrina-tools-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Result run(const std::string& tool, const std::string& args) {
        const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
        const std::string cmd = "cd '" + dir.string() + "' && '" MUSTRINA_BINARY_DIR "/" + tool +
                                "' " + args + " >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    // A shell command in the test's folder; $BIN is the folder of the tools.
    Result shell(const std::string& command) {
        const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
        const std::string cmd = "cd '" + dir.string() +
                                "' && export BIN='" MUSTRINA_BINARY_DIR "' && (" + command +
                                ") >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n != "stdout" && n != "stderr") names.push_back(n);
        }
        return names;
    }
};

// Reads an indexed PNG back: width, height, palette size and the pixels.
struct Png {
    unsigned w = 0, h = 0;
    int palette = 0, bit_depth = 0, colour_type = 0;
    std::vector<unsigned char> pixels;
};

Png read_png(const fs::path& p) {
    Png out;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Png{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.w = png_get_image_width(png, info);
    out.h = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp pal;
    png_get_PLTE(png, info, &pal, &out.palette);
    png_set_packing(png);
    std::vector<unsigned char> row(out.w);
    for (unsigned y = 0; y < out.h; ++y) {
        png_read_row(png, row.data(), nullptr);
        out.pixels.insert(out.pixels.end(), row.begin(), row.end());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// One line of text: a single line end, at the end, and no other control byte.
::testing::AssertionResult one_line(const std::string& text) {
    const bool ok = !text.empty() && text.back() == '\n' &&
                    std::none_of(text.begin(), text.end() - 1, [](char c) {
                        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                    });
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not one line: '" << text << "'";
}

}  // namespace

TEST_F(Tools, RenderWritesAnIndexedPngOfTheWholeScreen) {
    const Result r = run("mustrina-render", "--png out.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "passes: 1554\n");  // half of the period 3108
    const Png png = read_png(dir / "out.png");
    EXPECT_EQ(png.w, 640u);
    EXPECT_EQ(png.h, 480u);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.palette, 16);
    ASSERT_EQ(png.pixels.size(), 640u * 480u);

    ASSERT_EQ(run("mustrina-render", "--raw out.raw").status, 0);
    const std::string raw = slurp(dir / "out.raw");
    ASSERT_EQ(raw.size(), 307200u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), png.pixels.begin(), [](char a, unsigned char b) {
        return static_cast<unsigned char>(a) == b;
    }));
}

TEST_F(Tools, RenderPassesAndCycle) {
    EXPECT_EQ(run("mustrina-render", "--passes 0 --raw a.raw").out, "passes: 0\n");
    EXPECT_EQ(run("mustrina-render", "--cycle --x 1 --y 2 --raw b.raw").out, "passes: 201110\n");
    EXPECT_EQ(run("mustrina-render", "--cycle --x 40 --y 40 --raw c.raw").out, "passes: 112\n");
    const Result tile =
        run("mustrina-render", "--tile 'Abc☺' --b 9 --s 9 --mirror --colour-off --raw d.raw");
    EXPECT_EQ(tile.status, 0) << tile.err;
    // An empty pattern: only the status rows and the legend below the work area.
    const std::string blank = slurp(dir / "a.raw");
    for (std::size_t i = 0; i < 384u * 640u; ++i) ASSERT_EQ(blank[i], 0) << i;
}

TEST_F(Tools, RenderRejectsBadInputWithOneLineNamingTheOption) {
    struct Case {
        const char* args;
        const char* names;
    } cases[] = {
        {"--x 0 --png o.png", "--x"},
        {"--x 41 --png o.png", "--x"},
        {"--y abc --png o.png", "--y"},
        {"--h 2.5 --png o.png", "--h"},
        {"--h -1 --png o.png", "--h"},
        {"--i 16 --png o.png", "--i"},
        {"--a 0 --png o.png", "--a"},
        {"--b 4 --png o.png", "--b"},
        {"--s 23 --png o.png", "--s"},
        {"--passes -1 --png o.png", "--passes"},
        {"--i 3 --tile abc --png o.png", "--tile"},
        {"--tile ab --png o.png", "--tile"},
        {"--tile abcdefghijklm --png o.png", "--tile"},
        {"--tile 'ab€' --png o.png", "--tile"},
        {"--x 3 --x 4 --png o.png", "--x"},
        {"--frobnicate --png o.png", "frobnicate"},
        {"--x 3", "--png"},
        {"--passes 3 --cycle --png o.png", "--cycle"},
        {"--png o.png --raw o.raw", "--raw"},
        {"--png ''", "--png"},
        {"--x \"$(printf '1\\n2')\" --png o.png", "--x"},  // stays one line
        {"\"$(printf 'a\\nb')\" --png o.png", "unknown"},
    };
    for (const Case& c : cases) {
        const Result r = run("mustrina-render", c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_TRUE(files().empty()) << c.args;
    }
}

TEST_F(Tools, RenderThatCannotWriteLeavesNoFile) {
    fs::create_directories(dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    const bool root = ::geteuid() == 0;
    Result r = run("mustrina-render", "--png missing/dir/o.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing/dir/o.png"), std::string::npos) << r.err;
    if (!root) {
        r = run("mustrina-render", "--png ro/o.png");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(fs::is_empty(dir / "ro"));
    }
    // A device is written in place: renaming a finished file over it would replace the device.
    // A device that takes nothing is an error of one line, for the PNG writer as for the raw one.
    for (const char* args : {"--raw /dev/full", "--png /dev/full", "--raw missing/dir/o.raw"}) {
        r = run("mustrina-render", args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(one_line(r.err)) << args;
        EXPECT_EQ(r.out, "") << args;
    }
    EXPECT_NE(r.err.find("cannot write missing/dir/o.raw: No such file or directory"),
              std::string::npos)
        << r.err;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A folder where the file should go is left alone.
    fs::create_directories(dir / "taken.png");
    r = run("mustrina-render", "--png taken.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(one_line(r.err));
    EXPECT_TRUE(fs::is_directory(dir / "taken.png"));
    ::chmod((dir / "ro").c_str(), 0755);
}

TEST_F(Tools, APlantedLinkCannotRedirectAnOutput) {
    // Links at the names that a temporary file might be given, to a file of someone else's and
    // to a file not yet there; the outputs of both tools go beside them.
    write("victim", "victim\n");
    write("s.txt", "key Space\nwait 0.5\nshot a.raw\nshot a.png\nstate a.json\n");
    const std::string plant =
        "for f in out.raw out.png a.raw a.png a.json; do "
        "ln -s victim $f.tmp-$$; ln -s victim $f.tmp; ln -s victim .$f.tmp; ln -s victim $f~; "
        "ln -s fresh $f.tmp-$(($$ + 1)); done; ";
    Result r = shell("sh -c '" + plant + "exec \"$BIN/mustrina-render\" --raw out.raw'");
    ASSERT_EQ(r.status, 0) << r.err;
    r = shell("sh -c '" + plant + "exec \"$BIN/mustrina-render\" --png out.png'");
    ASSERT_EQ(r.status, 0) << r.err;
    r = shell("sh -c '" + plant + "exec \"$BIN/mustrina-replay\" s.txt'");
    ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_EQ(slurp(dir / "victim"), "victim\n");
    EXPECT_FALSE(fs::exists(dir / "fresh"));
    for (const char* name : {"out.raw", "out.png", "a.raw", "a.png", "a.json"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
        EXPECT_GT(fs::file_size(dir / name), 100u) << name;
    }
    // Nothing else is left: no temporary file, and every link as it was.
    const std::vector<std::string> expected = {"victim", "s.txt", "out.raw", "out.png",
                                               "a.raw",  "a.png", "a.json"};
    for (const std::string& name : files()) {
        const fs::path p = dir / name;
        if (!fs::is_symlink(p)) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), name), expected.end()) << name;
            continue;
        }
        const std::string target = fs::read_symlink(p).string();
        EXPECT_TRUE(target == "victim" || target == "fresh") << name << " -> " << target;
    }
}

TEST_F(Tools, AnOutputNamedByALinkReplacesTheFileTheLinkNames) {
    // As /dev/stdout does: renaming over the link itself would replace it in /dev.
    fs::create_directories(dir / "elsewhere");
    write("elsewhere/real.raw", "old\n");
    fs::create_symlink("elsewhere/real.raw", dir / "link.raw");
    fs::create_symlink("/proc/self/fd/1", dir / "stdout-link");
    Result r = run("mustrina-render", "--raw link.raw");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.raw"));
    EXPECT_EQ(fs::file_size(dir / "elsewhere/real.raw"), 307200u);
    r = shell("\"$BIN/mustrina-render\" --raw stdout-link >captured.raw");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "stdout-link"));
    EXPECT_EQ(fs::file_size(dir / "captured.raw"), 307200u);
    r = shell("\"$BIN/mustrina-render\" --raw stdout-link | wc -c");
    EXPECT_EQ(r.out, "307213\n");  // the picture, then "passes: 1554"
}

TEST_F(Tools, OutputsHaveThePermissionsOfANewFile) {
    write("s.txt", "key Space\nwait 0.5\nshot a.raw\nstate a.json\n");
    for (const mode_t mask : {022, 027, 002, 077}) {
        char umask_text[8];
        std::snprintf(umask_text, sizeof umask_text, "%03o", static_cast<unsigned>(mask));
        const Result r =
            shell(std::string("umask ") + umask_text +
                  " && \"$BIN/mustrina-render\" --png o.png && \"$BIN/mustrina-replay\" s.txt");
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* name : {"o.png", "a.raw", "a.json"}) {
            struct stat st {};
            ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name << " with umask " << umask_text;
            fs::remove(dir / name);
        }
    }
}

TEST_F(Tools, ReplayRunsAScriptWithShotsStateAndSoundLog) {
    write("s.txt",
          "# leave the intro, click on, then a key that sounds effect 1\n"
          "key Space\nwait 0.5\nkey K\nwait 0.5\nkey Enter\nwait 1\n"
          "shot a.png\nshot a.raw\nstate a.json\n");
    const Result r = run("mustrina-replay", "--sound-log tones.txt --time 08:15:00.25 s.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "a.raw").size(), 307200u);
    EXPECT_EQ(read_png(dir / "a.png").w, 640u);
    const std::string json = slurp(dir / "a.json");
    for (const char* field :
         {"\"param_x\": 8", "\"click_on\": 1", "\"tempo\": 5555", "\"tile_text\": \"\"",
          "\"passes\": ", "\"menu_hidden\": 0", "\"dir_x\": "})
        EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
    std::istringstream tones(slurp(dir / "tones.txt"));
    double t;
    int f, periods, n = 0;
    while (tones >> t >> f >> periods) {
        if (n == 0) {
            EXPECT_EQ(f, 800);
            EXPECT_EQ(periods, 6);
            EXPECT_GT(t, 1.0);
            EXPECT_LT(t, 1.2);
        }
        ++n;
    }
    EXPECT_EQ(n, 33);
}

TEST_F(Tools, ReplayStopsAtABadLineBeforeAnythingRuns) {
    write("bad.txt", "wait 1\nshot x.png\nkey Hyper\n");
    const Result r = run("mustrina-replay", "bad.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_EQ(run("mustrina-replay", "--time 25:00:00.00 bad.txt").status, 2);
    EXPECT_EQ(run("mustrina-replay", "nosuchscript.txt").status, 2);
    EXPECT_EQ(run("mustrina-replay", "").status, 2);
}

TEST_F(Tools, ReplaySaysWhenTheProgramEndsBeforeTheScript) {
    write("esc.txt", "key Space\nwait 0.5\nkey Esc\nwait 1\nshot late.png\n");
    const Result r = run("mustrina-replay", "esc.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("ended"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "late.png"));
}

TEST_F(Tools, ReplayRefusesWaitsThatDoNotFitAndRunsLongOnesThatDo) {
    std::string waits;
    for (int i = 0; i < 400; ++i) waits += "wait 100000000\n";
    for (const int count : {85, 400}) {
        write("long.txt", waits.substr(0, 15 * count) + "shot late.png\nstate late.json\n");
        const Result r = run("mustrina-replay", "long.txt");
        EXPECT_EQ(r.status, 2) << count;
        EXPECT_TRUE(one_line(r.err)) << count;
        EXPECT_NE(r.err.find("long.txt: line 11: the waits add up to more than 1000000000 seconds"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir / "late.png"));
        EXPECT_FALSE(fs::exists(dir / "late.json"));
    }
    // Nine hundred million seconds in the pause, which waits for a key alone: the clock goes
    // straight there, and the shots and the state on the way are all taken.
    write("pause.txt", "key Space\nwait 0.5\nkey P\nwait 0.1\nshot a.raw\n" +
                           waits.substr(0, 15 * 9) +
                           "shot b.raw\nstate b.json\nkey Esc\nwait 0.5\nkey Esc\nwait 0.5\n");
    const Result r = run("mustrina-replay", "--sound-log tones.txt pause.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "a.raw"), slurp(dir / "b.raw"));  // paused
    EXPECT_NE(slurp(dir / "b.json").find("\"param_x\": 8"), std::string::npos);
    // The second Esc ends the program at the very end, with its tune: the clock got there.
    EXPECT_NE(r.err.find("the program ended at 9"), std::string::npos) << r.err;
}

TEST_F(Tools, ReplayRefusesAScriptItCannotReadOrThatIsTooLarge) {
    fs::create_directories(dir / "folder");
    write("huge.txt", "wait 1\ntype " + std::string(10'000'000, 'a') + "\n");
    write("wide.txt", "wait 1\nkey Space\ntype " + std::string(5000, 'a') + "\n");
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"folder", "cannot read folder: Is a directory"},
        {"nosuch.txt", "cannot read nosuch.txt: No such file or directory"},
        {"huge.txt", "huge.txt: line 2: the script is longer than 1048576 bytes"},
        {"wide.txt", "wide.txt: line 3: the line is longer than 4096 bytes"},
        {"/dev/zero", "/dev/zero: line 1: the script is longer than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        const Result r = run("mustrina-replay", c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_TRUE(one_line(r.err)) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST_F(Tools, MessagesShowControlBytesEscapedAndArgumentsInTheirOrder) {
    write("esc.txt", "key Space\nkey \x1b]0;owned\x07\n");
    write("ok.txt", "key Space\nwait 0.5\nshot \x1b[2Jnodir/x.png\n");
    const struct {
        const char* tool;
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"mustrina-replay", "esc.txt", 2, "esc.txt: line 2: unknown key '\\x1b]0;owned\\x07'"},
        {"mustrina-replay", "--time \"$(printf '\\033]0;x\\a')\" ok.txt", 2,
         "--time: '\\x1b]0;x\\x07'"},
        {"mustrina-replay", "--time \"$(printf '12:00\\n00.00')\" ok.txt", 2, "'12:00\\x0a00.00'"},
        {"mustrina-replay", "\"$(printf 'no\\nsuch')\"", 2, "cannot read no\\x0asuch"},
        {"mustrina-replay", "ok.txt", 1, "cannot write \\x1b[2Jnodir/x.png"},
        {"mustrina-replay", "ok.txt a b c", 2, "unknown option or argument: a b c"},
        {"mustrina-replay", "--frob ok.txt x", 2, "unknown option or argument: --frob x"},
        {"mustrina-render", "--raw o.raw a b c", 2, "unknown option or argument: a b c"},
        {"mustrina-render", "a --raw o.raw --frob b", 2, "unknown option or argument: a --frob b"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.tool, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_TRUE(one_line(r.err)) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST_F(Tools, ASoundLogThatCannotBeWrittenEndsTheRun) {
    // Long enough for the log to pass its buffer, and short: it fails at the end, at the close.
    write("long.txt", "key Space\nwait 0.5\nkey K\nwait 600\n");
    write("short.txt", "key Space\nwait 0.5\nkey K\nwait 0.5\nkey Enter\nwait 1\n");
    fs::create_directories(dir / "folder");
    for (const char* args : {"--sound-log /dev/full long.txt", "--sound-log /dev/full short.txt",
                             "--sound-log folder short.txt", "--sound-log nodir/t.txt short.txt"}) {
        const Result r = run("mustrina-replay", args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(one_line(r.err)) << args;
        EXPECT_NE(r.err.find("cannot write "), std::string::npos) << args << ": " << r.err;
    }
}

namespace {

std::string dialog_script(const std::string& fill_keys) {
    return "key Space\nwait 0.5\nkey Space\nwait 0.1\n"
           "type 4\nkey Enter\ntype 2\nkey Enter\ntype 17\nkey Enter\n" +
           fill_keys +
           "\nkey Enter\ntype 4\nkey Enter\ntype 14\nkey Enter\ntype 10\nkey Enter\n"
           "wait 0.01\nshot program.raw\n";
}

}  // namespace

TEST_F(Tools, RenderDrawsWhatTheProgramShows) {
    // The program as a user drives it: the dialog to the same values, and a shot during the
    // first pass's delay. Only the dialog's own text differs: the tool types nothing, so the
    // dialog rows (moved up by one row for each line end in the tile text) are left out.
    const struct {
        const char* tile;
        const char* keys;
        int dialog_row;  // the first text row the dialog's text stands in at the shot
    } cases[] = {
        {"ab◙", "type ab\nkey Ctrl+J", 25},
        {"a◙◙", "type a\nkey Ctrl+J\nkey Ctrl+J", 24},
        {"abc", "type abc", 26},
    };
    for (const auto& c : cases) {
        write("s.txt", dialog_script(c.keys));
        const Result replay = run("mustrina-replay", "s.txt");
        ASSERT_EQ(replay.status, 0) << replay.err;
        const std::string program = slurp(dir / "program.raw");
        ASSERT_EQ(program.size(), 640u * 480u);
        for (const int passes : {0, 1}) {
            const Result r =
                run("mustrina-render",
                    std::string("--x 4 --y 2 --h 17 --a 4 --b 14 --s 10 --tile '") + c.tile +
                        "' --passes " + std::to_string(passes) + " --raw tool.raw");
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string tool = slurp(dir / "tool.raw");
            ASSERT_EQ(tool.size(), program.size());
            // Without the pass the work area has no stamp yet; everything below it is compared.
            const int first_y = passes == 0 ? 384 : 0;
            int differ = 0;
            for (int y = first_y; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const bool dialog =
                        y / 16 + 1 >= c.dialog_row && y / 16 + 1 < c.dialog_row + 3 && x < 632;
                    const std::size_t i = static_cast<std::size_t>(y) * 640 + x;
                    differ += !dialog && tool[i] != program[i];
                }
            EXPECT_EQ(differ, 0) << c.tile << " with " << passes << " passes";
        }
    }
}
