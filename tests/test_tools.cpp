// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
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
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/files/image_files.h"
#include "platform/font.h"
#include "platform/screen.h"
#include "support/gif_film.h"

namespace fs = std::filesystem;

namespace {

// Drives the built mustrina-render, mustrina-replay and mustrina-atlas programs through the shell
// and checks their exit status, captured text and output files. The Tools fixture gives a test a
// temporary folder; run and shell work in it and return a Result, and slurp and read_png bring
// outputs back for comparison. The common measure is the raw screen, 640 x 480 bytes with one
// palette index a pixel, which PNG, GIF, PDF and atlas outputs are held against. Statuses follow
// one scheme in these tests: 0 for success, 2 for input that is refused, 1 for output that cannot
// be written.
struct Result {
    int status;
    std::string out, err;
};

// Returns the whole file as bytes. A file that cannot be opened gives an empty string, just as an
// empty file does, so two files that both fail to open compare equal; a check of status or size
// beforehand is what gives such a comparison its meaning.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives a test a folder to itself. Both runners capture into the same two files there, stdout and
// stderr, and overwrite them on the next call; a Result holds copies of the text, so an earlier
// one stays valid after later runs.
struct Tools : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process number keeps test programs running at the same time apart, and the test's
        // name keeps tests within one process apart.
        dir = fs::temp_directory_path() /
              ("mustrina-tools-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The arguments are pasted into a shell line without quoting, so the tests write quotes,
    // escapes and $(printf ...) themselves and the shell resolves them before the tool sees its
    // arguments.
    Result run(const std::string& tool, const std::string& args) {
        const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
        // The cd comes first so that relative names in the arguments land in the test's folder,
        // while the two capture files are given by full path. The folder and the tool stand in
        // single quotes, so their paths may hold blanks but no single quote.
        const std::string cmd = "cd '" + dir.string() + "' && '" MUSTRINA_BINARY_DIR "/" + tool +
                                "' " + args + " >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit status, so it has to be unpacked: a tool
        // that exits with 2 gives 2 here. -1 stands for a shell that did not exit normally, and no
        // test expects that value. The captures are read after the shell has ended.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    // A shell command in the test's folder; $BIN is the folder of the tools.
    Result shell(const std::string& command) {
        const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
        // The parentheses put a whole list or pipeline under the two redirections; without them
        // the redirections would bind to the last command alone. The status returned is then that
        // of the last command run in the list or pipeline.
        const std::string cmd = "cd '" + dir.string() +
                                "' && export BIN='" MUSTRINA_BINARY_DIR "' && (" + command +
                                ") >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    // Creates or replaces a file and returns its path. The stream is a temporary that closes at
    // the end of its statement, so the text is on disk before a tool is started. A name with a
    // folder in it needs that folder made first.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    // Names what a run left in the test's folder, apart from the two captures. It does not go into
    // subfolders, but it does list hidden names and links that lead nowhere, so a stray temporary
    // file shows up. The order is whatever the directory gives.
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
    // Width and height stay 0 when the picture could not be read, which callers see as a failed
    // size check.
    unsigned w = 0, h = 0;
    int palette = 0, bit_depth = 0, colour_type = 0;
    // One palette index a byte, row after row from the top, so the pixel at (x, y) is pixels[y * w
    // + x], laid out like a raw screen.
    std::vector<unsigned char> pixels;
};

// Decodes a picture to palette indices, without turning them into colours, so that they can be
// compared with the bytes of --raw. A file that does not open and an error inside libpng both give
// an empty Png instead of ending the test program.
Png read_png(const fs::path& p) {
    Png out;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // Locals changed since the first return may no longer hold their values, hence a fresh Png is
    // returned and not out.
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
    // Fills in the number of palette entries; for a picture without a palette the count stays 0.
    png_get_PLTE(png, info, &pal, &out.palette);
    // Spreads pixels of 1, 2 or 4 bits to a byte each. Without it a row of 640 four-bit pixels
    // would arrive as 320 bytes with two indices in each. The depth was read before this, so
    // bit_depth keeps the depth the file was stored with.
    png_set_packing(png);
    // One byte a pixel is enough for a picture with a single channel of up to 8 bits, which is
    // what this reader is meant for; RGB rows would need three times the room.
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
    // The test for empty text has to stand first, since back() and end() - 1 need at least one
    // character. "a\n" passes, "a" and "a\nb\n" do not.
    const bool ok = !text.empty() && text.back() == '\n' &&
                    std::none_of(text.begin(), text.end() - 1, [](char c) {
                        // Where char is signed, the bytes of UTF-8 text are negative and would
                        // count as below 0x20. After the cast a byte such as 0xE2 is 226 and
                        // passes.
                        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                    });
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not one line: '" << text << "'";
}

}  // namespace

// The PNG is checked for its form first and then against a second run with --raw: both outputs
// must hold the same index at the same place.
TEST_F(Tools, RenderWritesAnIndexedPngOfTheWholeScreen) {
    const Result r = run("mustrina-render", "--png out.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "passes: 1554\n");  // half of the period 3108
    const Png png = read_png(dir / "out.png");
    EXPECT_EQ(png.w, 640u);
    EXPECT_EQ(png.h, 480u);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.palette, 16);
    // An assertion that stops the test, because the comparison below walks the PNG's pixels for as
    // long as the raw file lasts and would run off the end of a shorter vector.
    ASSERT_EQ(png.pixels.size(), 640u * 480u);

    ASSERT_EQ(run("mustrina-render", "--raw out.raw").status, 0);
    const std::string raw = slurp(dir / "out.raw");
    // 640 x 480 pixels at one byte each, with no header.
    ASSERT_EQ(raw.size(), 307200u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), png.pixels.begin(), [](char a, unsigned char b) {
        return static_cast<unsigned char>(a) == b;
    }));
}

// The number of passes is reported on standard output, whether it is given, as with 0, or worked
// out by --cycle from the parameters: X 1 and Y 2 need 201110 passes, X 40 and Y 40 need 112.
TEST_F(Tools, RenderPassesAndCycle) {
    EXPECT_EQ(run("mustrina-render", "--passes 0 --raw a.raw").out, "passes: 0\n");
    EXPECT_EQ(run("mustrina-render", "--cycle --x 1 --y 2 --raw b.raw").out, "passes: 201110\n");
    EXPECT_EQ(run("mustrina-render", "--cycle --x 40 --y 40 --raw c.raw").out, "passes: 112\n");
    // Several options at once, with a tile text holding a character outside ASCII; what matters
    // here is that the combination is accepted.
    const Result tile =
        run("mustrina-render", "--tile 'Abc☺' --b 9 --s 9 --mirror --colour-off --raw d.raw");
    EXPECT_EQ(tile.status, 0) << tile.err;
    // An empty pattern: only the status rows and the legend below the work area.
    const std::string blank = slurp(dir / "a.raw");
    // The work area is the top 384 of the 480 rows, so its bytes are the first 384 x 640 of the
    // file. The loop stops at the first byte that is not 0 and prints its position.
    for (std::size_t i = 0; i < 384u * 640u; ++i) ASSERT_EQ(blank[i], 0) << i;
}

TEST_F(Tools, RenderRejectsBadInputWithOneLineNamingTheOption) {
    struct Case {
        // Goes through the shell as it stands, so $(printf '1\n2') reaches the tool as an argument
        // with a real line end inside.
        const char* args;
        // A piece of text the message must contain, enough to tell the user which option is at
        // fault.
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
    // Each case must fail with 2, name the option, and print exactly one line even where the
    // argument holds a line end of its own. The folder must stay empty too, so a refusal has to
    // come before an output file is made.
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
    // The superuser may write in a folder whatever its permission bits say, so the read-only case
    // is skipped when the tests run as root.
    const bool root = ::geteuid() == 0;
    // The options are in order and the writing fails, so the status is 1, not the 2 of a refused
    // option.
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
        // r is assigned afresh in each round, so the check after the loop looks at the last case,
        // --raw missing/dir/o.raw. Reordering the list would break that check.
        r = run("mustrina-render", args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(one_line(r.err)) << args;
        // The count of passes must not be printed when the picture could not be delivered.
        EXPECT_EQ(r.out, "") << args;
    }
    EXPECT_NE(r.err.find("cannot write missing/dir/o.raw: No such file or directory"),
              std::string::npos)
        << r.err;
    // A tool that renamed a finished file over /dev/full would leave a regular file there; it has
    // to be a character device still.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A folder where the file should go is left alone.
    fs::create_directories(dir / "taken.png");
    // The output name is taken by a folder: the tool must report that in one line and leave the
    // folder standing.
    r = run("mustrina-render", "--png taken.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(one_line(r.err));
    EXPECT_TRUE(fs::is_directory(dir / "taken.png"));
    ::chmod((dir / "ro").c_str(), 0755);
}

// If a tool opened a temporary file under a name that can be foretold, a link waiting there would
// lead its bytes into another file. Each tool is run with such links in place, and then the link
// targets, the outputs and the remaining names are examined.
TEST_F(Tools, APlantedLinkCannotRedirectAnOutput) {
    // Links at the names that a temporary file might be given, to a file of someone else's and
    // to a file not yet there; the outputs of both tools go beside them.
    write("victim", "victim\n");
    // Three kinds of output from the replay tool in one script: raw picture, PNG and state, whose
    // names all occur in the loop that makes the links.
    write("s.txt", "key Space\nwait 0.5\nshot a.raw\nshot a.png\nstate a.json\n");
    const std::string plant =
        "for f in out.raw out.png a.raw a.png a.json; do "
        "ln -s victim $f.tmp-$$; ln -s victim $f.tmp; ln -s victim .$f.tmp; ln -s victim $f~; "
        "ln -s fresh $f.tmp-$(($$ + 1)); done; ";
    // $$ stands in single quotes, so the inner sh expands it to its own process number, and exec
    // keeps that number for the tool. The links named after $$ therefore carry the very number the
    // tool runs under.
    Result r = shell("sh -c '" + plant + "exec \"$BIN/mustrina-render\" --raw out.raw'");
    ASSERT_EQ(r.status, 0) << r.err;
    r = shell("sh -c '" + plant + "exec \"$BIN/mustrina-render\" --png out.png'");
    ASSERT_EQ(r.status, 0) << r.err;
    // By this run the links with fixed names already exist and ln complains about them; the
    // semicolons let the loop go on, and the status that counts is that of the tool after exec.
    r = shell("sh -c '" + plant + "exec \"$BIN/mustrina-replay\" s.txt'");
    ASSERT_EQ(r.status, 0) << r.err;

    // Writing through a link to victim would have changed its text, and writing through a link to
    // fresh would have created that file.
    EXPECT_EQ(slurp(dir / "victim"), "victim\n");
    EXPECT_FALSE(fs::exists(dir / "fresh"));
    for (const char* name : {"out.raw", "out.png", "a.raw", "a.png", "a.json"}) {
        // symlink_status looks at the name itself without following it, so an output that had
        // become a link would be caught.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
        // A low bound that merely rules out an empty or barely started file.
        EXPECT_GT(fs::file_size(dir / name), 100u) << name;
    }
    // Nothing else is left: no temporary file, and every link as it was.
    const std::vector<std::string> expected = {"victim", "s.txt", "out.raw", "out.png",
                                               "a.raw",  "a.png", "a.json"};
    for (const std::string& name : files()) {
        const fs::path p = dir / name;
        // The folder may hold plain files from the expected list and the planted links, nothing
        // else. A temporary file left behind is a plain file with a name that is not on the list.
        if (!fs::is_symlink(p)) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), name), expected.end()) << name;
            continue;
        }
        // Reads the text stored in the link without resolving it, which also works for the links
        // to fresh, a file that does not exist.
        const std::string target = fs::read_symlink(p).string();
        EXPECT_TRUE(target == "victim" || target == "fresh") << name << " -> " << target;
    }
}

// The tool has to deliver its bytes to the place a link leads to and keep the link. This is tried
// with an ordinary file, with standard output sent to a file, and with standard output as a pipe.
TEST_F(Tools, AnOutputNamedByALinkReplacesTheFileTheLinkNames) {
    // As /dev/stdout does: renaming over the link itself would replace it in /dev.
    fs::create_directories(dir / "elsewhere");
    // The old content is 4 bytes long, so a size of 307200 afterwards shows that this file was
    // really replaced.
    write("elsewhere/real.raw", "old\n");
    fs::create_symlink("elsewhere/real.raw", dir / "link.raw");
    // /proc/self is resolved by the process that opens it, so in the tool this link leads to the
    // tool's own standard output.
    fs::create_symlink("/proc/self/fd/1", dir / "stdout-link");
    Result r = run("mustrina-render", "--raw link.raw");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.raw"));
    EXPECT_EQ(fs::file_size(dir / "elsewhere/real.raw"), 307200u);
    // The redirection inside the command takes precedence over the capture around it, so the
    // tool's standard output is captured.raw and the picture must end up there.
    r = shell("\"$BIN/mustrina-render\" --raw stdout-link >captured.raw");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "stdout-link"));
    EXPECT_EQ(fs::file_size(dir / "captured.raw"), 307200u);
    r = shell("\"$BIN/mustrina-render\" --raw stdout-link | wc -c");
    EXPECT_EQ(r.out, "307200\n");  // the picture alone: "passes: 1554" goes to standard error
}

// A file created with 0666 under the user's umask is the yardstick. It matters for tools that
// write a temporary file and rename it, since one made by mkstemp starts out as 0600 and would
// keep that mode.
TEST_F(Tools, OutputsHaveThePermissionsOfANewFile) {
    write("s.txt", "key Space\nwait 0.5\nshot a.raw\nstate a.json\n");
    for (const mode_t mask : {022, 027, 002, 077}) {
        char umask_text[8];
        // Octal with leading zeros, as the shell's umask command reads it: 022 becomes "022".
        std::snprintf(umask_text, sizeof umask_text, "%03o", static_cast<unsigned>(mask));
        // Both tools run in the shell whose umask was just set, and the && chain lets a failure of
        // either reach the status.
        const Result r =
            shell(std::string("umask ") + umask_text +
                  " && \"$BIN/mustrina-render\" --png o.png && \"$BIN/mustrina-replay\" s.txt");
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* name : {"o.png", "a.raw", "a.json"}) {
            struct stat st {};
            ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
            // Mask 027 must give 0640, since 0666 without the bits of 027 is 0640; mask 077 must
            // give 0600.
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name << " with umask " << umask_text;
            // Cleared away so that the next mask is judged on newly made files and not on ones
            // that were there before.
            fs::remove(dir / name);
        }
    }
}

// One run exercises the output commands of a script together with --sound-log and --time, and then
// looks into each result: sizes for the pictures, fields for the state, and times and pitches for
// the log.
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
    // Looks for pieces of the JSON text, so the order of the fields is free, but the blank after
    // the colon is part of what is expected.
    for (const char* field :
         {"\"param_x\": 8", "\"click_on\": 1", "\"tempo\": 5555", "\"tile_text\": \"\"",
          "\"passes\": ", "\"menu_hidden\": 0", "\"dir_x\": "})
        EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
    std::istringstream tones(slurp(dir / "tones.txt"));
    double t;
    int f, periods, n = 0;
    // A log line holds a time in seconds, a frequency and a number of periods. Reading stops at
    // the first thing that does not fit this form, so a malformed line would also show as a wrong
    // count below.
    while (tones >> t >> f >> periods) {
        if (n == 0) {
            EXPECT_EQ(f, 800);
            EXPECT_EQ(periods, 6);
            // The script waits 0.5 seconds twice before Enter, so the first tone cannot come
            // before 1.0 and should follow shortly after it.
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

// Keys typed at the moment the program's loop takes a key are thrown away with the type-ahead:
// the script's line is named; a script that gives them their own moment gets no word.
// Debian's ImageMagick keeps tEXt and drops iTXt: a plain recipe survives a crop, and --from
// reads it from the cropped picture.
TEST_F(Tools, ImageMagickShowsAPlainRecipeAndKeepsItThroughACrop) {
    // The test depends on two outside programs and is skipped, not failed, where either is not
    // found.
    if (shell("command -v convert && command -v identify").status != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    // The options are given in another order than the recipe lists them, and without --passes; the
    // text looked for below has the fixed order and the number 576 filled in.
    ASSERT_EQ(
        run("mustrina-render", "--x 9 --y 9 --h 14 --b 22 --s 18 --i 1 --a 11 --png a.png").status,
        0);
    const Result shown = shell("identify -verbose a.png");
    EXPECT_NE(
        shown.out.find("MUSTRINA: --x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --passes 576"),
        std::string::npos)
        << shown.out;
    ASSERT_EQ(shell("convert a.png -crop 320x240+0+0 part.png").status, 0);
    // One screen is drawn from the recipe of the full picture and one from that of the cropped
    // quarter. The crop has lost pixels but the two screens must be equal, so the second can only
    // come from the recipe text.
    ASSERT_EQ(run("mustrina-render", "--raw whole.raw --from a.png").status, 0);
    const Result again = run("mustrina-render", "--raw part.raw --from part.png");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(slurp(dir / "part.raw"), slurp(dir / "whole.raw"));
}

// A script whose keys got lost still runs to its end with status 0; the tool adds a warning that
// gives the line and the number of keys. The last two cases put waits between the keys and must
// produce no message at all.
TEST_F(Tools, ReplayNamesTheLineWhoseKeysTheProgramDiscarded) {
    const struct {
        const char* script;
        const char* warning;  // nullptr: none
    } cases[] = {
        // Leaving the intro, then Space and the dialog's digits at one moment: the loop takes
        // Space and empties the type-ahead of "99".
        {"key F2\nwait 0.5\nkey Space\ntype 99\nwait 0.5\n", "line 4: 2 keys typed there"},
        {"key F2\nwait 0.5\ntype 9\nkey Space\nwait 0.5\n", "line 4: 1 key typed there was"},
        {"key F2\nwait 0.5\nkey Space\nwait 0.2\ntype 99\nkey Enter\nwait 0.5\n", nullptr},
        {"key F2\nwait 0.5\nkey Down\nwait 0.2\nkey Up\nwait 0.2\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        write("keys.txt", c.script);
        const Result r = run("mustrina-replay", "keys.txt");
        EXPECT_EQ(r.status, 0);
        if (c.warning) {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("type-ahead"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(Tools, ReplaySaysWhenTheProgramEndsBeforeTheScript) {
    // Esc ends the program while a wait and a shot are still to come. The run counts as a success,
    // but the message must say so and the late shot must not appear.
    write("esc.txt", "key Space\nwait 0.5\nkey Esc\nwait 1\nshot late.png\n");
    const Result r = run("mustrina-replay", "esc.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("ended"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "late.png"));
}

TEST_F(Tools, ReplayRefusesWaitsThatDoNotFitAndRunsLongOnesThatDo) {
    std::string waits;
    // A line is 15 characters long with its line end, so substr(0, 15 * n) further down cuts off
    // exactly n waits.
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
    // Nothing on the screen may move during the pause, so the shots before and after it must match
    // byte for byte.
    EXPECT_EQ(slurp(dir / "a.raw"), slurp(dir / "b.raw"));  // paused
    EXPECT_NE(slurp(dir / "b.json").find("\"param_x\": 8"), std::string::npos);
    // The second Esc ends the program at the very end, with its tune: the clock got there.
    EXPECT_NE(r.err.find("the program ended at 9"), std::string::npos) << r.err;
}

TEST_F(Tools, ReplayRefusesAScriptItCannotReadOrThatIsTooLarge) {
    fs::create_directories(dir / "folder");
    // Passes both limits, that of the line and that of the whole script; the message expected is
    // the one about the script.
    write("huge.txt", "wait 1\ntype " + std::string(10'000'000, 'a') + "\n");
    // 5000 characters are over the line limit of 4096 but far below the script limit of 1048576,
    // so this case reaches the message about the line.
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
    // Here the escape and bell characters are real bytes in the script. The messages below are
    // expected to hold them spelled out as the four characters \x1b and \x07.
    write("esc.txt", "key Space\nkey \x1b]0;owned\x07\n");
    write("ok.txt", "key Space\nwait 0.5\nshot \x1b[2Jnodir/x.png\n");
    // Leftover arguments must be listed in the order they were typed, options and names mixed:
    // with "--frob ok.txt x" the script name is taken out and "--frob x" remains.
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
        // one_line refuses control characters too, so a message that passed one through unescaped
        // would fail here even if it also held the expected text.
        EXPECT_TRUE(one_line(r.err)) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST_F(Tools, ASoundLogThatCannotBeWrittenEndsTheRun) {
    // Long enough for the log to pass its buffer, and short: it fails at the end, at the close.
    write("long.txt", "key Space\nwait 0.5\nkey K\nwait 600\n");
    // This script gives a short log, whose bytes may stay in the buffer until the file is closed;
    // the failure must still be noticed then and turned into status 1.
    write("short.txt", "key Space\nwait 0.5\nkey K\nwait 0.5\nkey Enter\nwait 1\n");
    fs::create_directories(dir / "folder");
    // With /dev/full the opening succeeds and the writing fails; with a folder or a name in a
    // folder that does not exist the opening itself fails. All four must end in the same kind of
    // message.
    for (const char* args : {"--sound-log /dev/full long.txt", "--sound-log /dev/full short.txt",
                             "--sound-log folder short.txt", "--sound-log nodir/t.txt short.txt"}) {
        const Result r = run("mustrina-replay", args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(one_line(r.err)) << args;
        EXPECT_NE(r.err.find("cannot write "), std::string::npos) << args << ": " << r.err;
    }
}

namespace {

// Builds a script that leaves the intro, opens the dialog and enters X 4, Y 2 and H 17, then the
// given keys for the pattern's filling, then A 4, B 14 and S 10. The short wait of 0.01 puts the
// shot inside the first pass, which lasts 0.05555 seconds at tempo 5555. The values must agree
// with the options passed to the render tool in the test below.
std::string dialog_script(const std::string& fill_keys) {
    return "key Space\nwait 0.5\nkey Space\nwait 0.1\n"
           "type 4\nkey Enter\ntype 2\nkey Enter\ntype 17\nkey Enter\n" +
           fill_keys +
           "\nkey Enter\ntype 4\nkey Enter\ntype 14\nkey Enter\ntype 10\nkey Enter\n"
           "wait 0.01\nshot program.raw\n";
}

}  // namespace

// Compares two ways to the same picture, the replayed program and the render tool, over the whole
// screen except the dialog's text.
TEST_F(Tools, RenderDrawsWhatTheProgramShows) {
    // The program as a user drives it: the dialog to the same values, and a shot during the
    // first pass's delay. Only the dialog's own text differs: the tool types nothing, so the
    // dialog rows (moved up by one row for each line end in the tile text) are left out.
    const struct {
        const char* tile;
        // The same text as tile, typed into the dialog: each ◙ of the tool's option is a Ctrl+J
        // here.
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
        // Both sizes are asserted before the loops, which index the two files with the same
        // position.
        ASSERT_EQ(program.size(), 640u * 480u);
        // The shot falls within the first pass, so one pass must match the screen in full, while
        // zero passes can match below the work area only.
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
                    // Text rows are 16 pixels high and counted from 1. With dialog_row 26 the
                    // three rows left out are pixel rows 400 to 447. The last 8 pixels of these
                    // rows, from x 632 on, are still compared.
                    const bool dialog =
                        y / 16 + 1 >= c.dialog_row && y / 16 + 1 < c.dialog_row + 3 && x < 632;
                    const std::size_t i = static_cast<std::size_t>(y) * 640 + x;
                    // Counts the differing pixels instead of stopping at one, so a failure tells a
                    // single stray pixel from a shifted picture.
                    differ += !dialog && tool[i] != program[i];
                }
            EXPECT_EQ(differ, 0) << c.tile << " with " << passes << " passes";
        }
    }
}

// --- Recipes, --from and the build-up as a GIF.

namespace {

// A small PNG with one iTXt chunk, or none, as another program might leave it.
void png_with_text(const fs::path& path, const char* keyword, const std::string& text) {
    // A null keyword leaves the text chunk out; an empty text with a keyword writes a chunk
    // without content. The two lead to different messages in the test that uses this.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in libpng jumps back here, makes setjmp return non-zero and so fails the assertion,
    // which leaves this helper but not the test that called it.
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 2, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // png_text wants pointers to writable characters, so the two strings are copied into locals
    // that outlive the calls.
    std::string key = keyword ? keyword : "", value = text;
    // Starts with every member zero, so the language fields of the iTXt chunk are null and count
    // as empty.
    png_text chunk{};
    chunk.compression = PNG_ITXT_COMPRESSION_NONE;
    chunk.key = key.data();
    chunk.text = value.data();
    chunk.itxt_length = value.size();
    if (keyword) png_set_text(png, info, &chunk, 1);
    png_write_info(png, info);
    png_byte row[2] = {0, 255};
    png_write_row(png, row);
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Puts "(none)" in place of a recipe that is not there, so that a failed comparison prints
// something readable.
std::string recipe_of(const fs::path& png) {
    return mustrina::read_png_text(png.string(), "MUSTRINA").value_or("(none)");
}

// Compares rows first_y to last_y, both included: 0 and 383 cover the 245760 bytes of the work
// area. Both must have the size of a full screen, so a file that could not be read never counts as
// equal.
bool same_rows(const std::string& a, const std::string& b, int first_y, int last_y) {
    const std::size_t from = static_cast<std::size_t>(first_y) * 640;
    const std::size_t n = static_cast<std::size_t>(last_y - first_y + 1) * 640;
    return a.size() == 307200 && b.size() == 307200 && a.compare(from, n, b, from, n) == 0;
}

}  // namespace

// For each set of options the screen is drawn directly, then stored as a PNG with its recipe, then
// drawn again from that PNG. Output text and pixels must agree at every step.
TEST_F(Tools, RenderFromAPicturesRecipeDrawsTheSameScreen) {
    const struct {
        const char* options;
        // Where given, it shows the fixed order and the defaults filled in, such as X 8, Y 8, H 0,
        // A 14, B 22 and S 22. Tile texts are quoted as for a shell, so a quote inside is written
        // '\''.
        const char* recipe;  // what the picture carries, where it is worth spelling out
    } cases[] = {
        {"--x 9 --y 9 --h 14 --b 22 --s 18 --i 1 --a 11 --passes 576",
         "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --passes 576"},
        {"--x 40 --y 1 --h 20 --i 15 --a 1 --b 5 --s 1", nullptr},
        {"--tile 'Äöü§½☺' --a 3 --b 12 --s 12 --passes 300",
         "--x 8 --y 8 --h 0 --tile 'Äöü§½☺' --a 3 --b 12 --s 12 --passes 300"},
        // Control bytes: a line end, home and form feed, byte 0, a quote and a blank.
        {"--tile 'a◙♂♀b' --passes 200", nullptr},
        {"--tile '␀☺'\\''x ' --b 20 --s 9 --passes 150",
         "--x 8 --y 8 --h 0 --tile '␀☺'\\''x ' --a 14 --b 20 --s 9 --passes 150"},
        {"--mirror --x 7 --y 3 --passes 900", nullptr},
        {"--colour-off --i 9 --a 12 --x 5 --passes 333",
         "--x 5 --y 8 --h 0 --i 9 --a 12 --b 22 --s 22 --colour-off --passes 333"},
        {"--tile 'Abc' --colour-off --mirror --passes 99", nullptr},
        // S above B with the mirror: every pass near the left wall loses its mirrored stamp.
        {"--mirror --b 10 --s 22 --x 3 --y 5 --passes 400", nullptr},
        {"--cycle --x 13 --y 7 --h 3", nullptr},
        {"--i 0.5 --passes 100", "--x 8 --y 8 --h 0 --i 0.5 --a 14 --b 22 --s 22 --passes 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Result direct = run("mustrina-render", std::string(c.options) + " --raw a.raw");
        ASSERT_EQ(direct.status, 0) << direct.err;
        const Result picture = run("mustrina-render", std::string(c.options) + " --png a.png");
        ASSERT_EQ(picture.status, 0) << picture.err;
        EXPECT_EQ(picture.out, direct.out);
        if (c.recipe) {
            EXPECT_EQ(recipe_of(dir / "a.png"), c.recipe);
        }
        const Result again = run("mustrina-render", "--from a.png --raw b.raw");
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, direct.out);
        EXPECT_TRUE(slurp(dir / "a.raw") == slurp(dir / "b.raw"));
        // The picture is the same screen, and its recipe makes the same recipe again.
        const Png png = read_png(dir / "a.png");
        // The string from slurp is a temporary, but it lives until the end of this whole statement
        // and so for the length of the comparison.
        EXPECT_TRUE(
            std::equal(png.pixels.begin(), png.pixels.end(), slurp(dir / "a.raw").begin(),
                       [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));
        ASSERT_EQ(run("mustrina-render", "--from a.png --png c.png").status, 0);
        // The recipe must reproduce itself: a picture made from a recipe carries the same text, so
        // copies of copies do not drift.
        EXPECT_EQ(recipe_of(dir / "c.png"), recipe_of(dir / "a.png"));
    }
}

TEST_F(Tools, RenderFromTakesTheRecipeUnderTheOptionsGiven) {
    // The starting picture sets a tile, X and a number of passes, so that the cases can override
    // one of them and keep the others.
    ASSERT_EQ(run("mustrina-render", "--tile 'Äbc' --x 9 --passes 50 --png a.png").status, 0);
    const struct {
        const char* with_from;
        // The full command that must give the same result. It shows the rules: --cycle takes the
        // place of the recipe's --passes, and --i that of its --tile, although giving both of
        // either pair on one command line is refused.
        const char* alone;
    } cases[] = {
        {"--passes 0", "--tile 'Äbc' --x 9 --passes 0"},
        {"--cycle", "--tile 'Äbc' --x 9 --cycle"},
        {"--i 3", "--i 3 --x 9 --passes 50"},
        {"--x 12 --mirror", "--tile 'Äbc' --x 12 --mirror --passes 50"},
        {"--tile 'xyz' --colour-off", "--tile xyz --x 9 --colour-off --passes 50"},
    };
    for (const auto& c : cases) {
        const Result from =
            run("mustrina-render", std::string("--from a.png ") + c.with_from + " --raw f.raw");
        const Result alone = run("mustrina-render", std::string(c.alone) + " --raw g.raw");
        ASSERT_EQ(from.status, 0) << c.with_from << ": " << from.err;
        // The number of passes is compared besides the pixels, because two different counts could
        // happen to end on the same screen.
        EXPECT_EQ(from.out, alone.out) << c.with_from;
        EXPECT_TRUE(slurp(dir / "f.raw") == slurp(dir / "g.raw")) << c.with_from;
    }
}

TEST_F(Tools, RenderFromAPictureWithoutAValidRecipeSaysSoInOneLine) {
    png_with_text(dir / "none.png", nullptr, "");
    png_with_text(dir / "other.png", "Comment", "--x 9");
    // Has the name of a picture but the content of a text file, so the tool must judge by the
    // content.
    write("text.png", "--x 9 --y 9\n");
    const struct {
        const char* file;
        const char* recipe;  // written into the file's MUSTRINA chunk, unless null
        const char* says;
    } cases[] = {
        {"none.png", nullptr, "none.png: the picture has no MUSTRINA recipe"},
        {"other.png", nullptr, "other.png: the picture has no MUSTRINA recipe"},
        {"text.png", nullptr, "cannot read text.png: not a PNG picture"},
        {"missing.png", nullptr, "cannot read missing.png: No such file or directory"},
        {"r1.png", "--x 99 --passes 3", "the recipe is not valid: --x: 99 is out of range"},
        {"r2.png", "--x 9 --png other.png", "the recipe is not valid: --png has no place"},
        {"r3.png", "--tile 'abc", "the recipe is not valid: a quote that is not closed"},
        {"r4.png", "", "the recipe is not valid: it is empty"},
        {"r5.png", "--frobnicate 1", "the recipe is not valid: unknown option or argument"},
        {"r6.png", "--tile '€€€'", "the recipe is not valid: --tile"},
        {"r7.png", "--x 9\n--x 10", "the recipe is not valid: --x"},
        {"r8.png", "--i 3 --tile abc", "the recipe is not valid: --i and --tile"},
        {"r9.png", "--from r9.png", "the recipe is not valid: --from has no place"},
        {"r10.png", "--x 9 \x1b]0;owned\x07",
         "the recipe is not valid: unknown option or argument: \\x1b]0;owned\\x07"},
    };
    for (const auto& c : cases) {
        // The test is on the pointer: r4.png has an empty recipe, not a null one, and therefore
        // gets a chunk.
        if (c.recipe) png_with_text(dir / c.file, "MUSTRINA", c.recipe);
        const Result r = run("mustrina-render", std::string("--from ") + c.file + " --raw o.raw");
        EXPECT_EQ(r.status, 2) << c.file;
        EXPECT_TRUE(one_line(r.err)) << c.file;
        // The message must begin its complaint with the option and the file, whatever is wrong
        // inside, so that the user knows which picture is meant.
        EXPECT_NE(r.err.find(std::string("--from ") + c.file + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.file << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "o.raw")) << c.file;
    }
}

namespace {

// The keys of the README's pattern in the dialog (the menu shown), after Space.
const char* const kReadmeDialog =
    "key Space\nwait 0.1\ntype 9\nkey Enter\ntype 9\nkey Enter\ntype 14\nkey Enter\n"
    "type 1\nkey Enter\ntype 11\nkey Enter\ntype 22\nkey Enter\ntype 18\nkey Enter\n";

}  // namespace

TEST_F(Tools, AReplaysShotIsDrawnAgainByItsRecipe) {
    // Out of the intro, the dialog, then mirror, clear, colour and tempo keys, and Ballgr. below
    // Segment with the mirror on, where stamps are dropped.
    const std::string leave_intro = "key Space\nwait 0.5\n";
    // Each script takes a PNG and a raw shot with no wait between them, so both show the same
    // moment and the PNG's recipe can be tested against the raw bytes.
    const struct {
        const char* name;
        std::string script;
    } sessions[] = {
        {"dialog, mirror and clear keys",
         leave_intro + kReadmeDialog +
             "wait 2\nkey S\nwait 1.5\nkey Backspace\nwait 1\nkey S\nwait 0.5\nkey Down\n"
             "wait 1.2\nshot a.png\nshot a.raw\n"},
        {"colour and tempo keys",
         leave_intro + kReadmeDialog +
             "wait 1\nkey F\nwait 0.7\nkey Up\nwait 0.3\nkey Up\nwait 2\nshot a.png\nshot a.raw\n"},
        {"error 5",
         leave_intro +
             "key Space\nwait 0.1\ntype 3\nkey Enter\ntype 5\nkey Enter\nkey Enter\nkey Enter\n"
             "key Enter\ntype 10\nkey Enter\nkey Enter\nwait 0.3\nkey S\nwait 5\n"
             "shot a.png\nshot a.raw\n"},
    };
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.name);
        write("s.txt", s.script);
        const Result replay = run("mustrina-replay", "s.txt");
        ASSERT_EQ(replay.status, 0) << replay.err;
        const Result r = run("mustrina-render", "--from a.png --raw b.raw");
        ASSERT_EQ(r.status, 0) << r.err;
        // Only the work area, rows 0 to 383, is compared; the rows below it belong to the
        // program's own text, which the recipe does not describe.
        EXPECT_TRUE(same_rows(slurp(dir / "a.raw"), slurp(dir / "b.raw"), 0, 383))
            << recipe_of(dir / "a.png");
    }
    // a.png is by now the picture of the last session, which entered 10 for B, kept 22 for S and
    // pressed the mirror key. Another session added at the end would change what this line sees.
    EXPECT_NE(recipe_of(dir / "a.png").find("--b 10 --s 22 --mirror"), std::string::npos)
        << recipe_of(dir / "a.png");
}

TEST_F(Tools, AShotWithThePanelOpenCarriesThePatternUnderIt) {
    // Three moments in one run: the standing pattern, the help panel over it, and the dialog with
    // a new X begun.
    write("s.txt", std::string("key Space\nwait 0.5\n") + kReadmeDialog +
                       "wait 2\nshot before.raw\nkey F1\nwait 1\nshot help.png\nshot help.raw\n"
                       "key Esc\nwait 0.5\nkey Space\nwait 0.5\ntype 30\nkey Enter\n"
                       "wait 0.5\nshot dialog.png\n");
    const Result replay = run("mustrina-replay", "s.txt");
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::string before = slurp(dir / "before.raw");
    // The panel stands over the work area; the recipe draws what it covers.
    EXPECT_FALSE(same_rows(slurp(dir / "help.raw"), before, 0, 383));
    ASSERT_EQ(run("mustrina-render", "--from help.png --raw under.raw").status, 0);
    EXPECT_TRUE(same_rows(slurp(dir / "under.raw"), before, 0, 383));
    // Halfway through the dialog (X typed, not yet taken): still the pattern standing still.
    const std::string dialog = recipe_of(dir / "dialog.png");
    // The first 50 characters end at "--pa", so the number of passes, which depends on the timing,
    // is left out. X is still 9 although 30 was typed.
    EXPECT_EQ(dialog.substr(0, 50), "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --pa") << dialog;
}

namespace {

using mustrina::test_support::Film;
using mustrina::test_support::read_film;

// n steps of 10 us in hundredths of a second, rounded half up, as the GIF's clock counts them.
int rounded_cs(long long steps) { return static_cast<int>((steps + 500) / 1000); }

// The sizes are compared first, so the walk over both stays in range and an empty raw file never
// matches. The cast makes the raw byte unsigned like the canvas.
bool canvas_is(const std::vector<std::uint8_t>& canvas, const std::string& raw) {
    return raw.size() == canvas.size() &&
           std::equal(canvas.begin(), canvas.end(), raw.begin(),
                      [](std::uint8_t a, char b) { return a == static_cast<unsigned char>(b); });
}

}  // namespace

TEST_F(Tools, RenderWritesTheBuildUpAsAGifWhoseLastFrameIsTheRawScreen) {
    const std::string readme = "--x 9 --y 9 --h 14 --b 22 --s 18 --i 1 --a 11";
    const struct {
        std::string pattern, gif;
        // The tempo is the length of a pass in steps of 10 microseconds: 5555 is 55.55 ms. The
        // numbers here are what the film must show, including where the options leave the frame
        // interval to its default.
        long long passes, every, tempo;
    } cases[] = {
        // 600 passes: a frame every 2 passes by default, after passes 1, 3, ... 599 and 600.
        {readme, "", 600, 2, 5555},
        {readme, "--frame-every 1 --tempo 2000", 100, 1, 2000},
        // At tempo 1000 a pass is one hundredth: the default keeps each frame at two.
        {readme + " --mirror", "--tempo 1000", 61, 2, 1000},
        {"--x 9 --y 9 --h 14 --b 22 --s 18 --a 11 --tile 'Äb☺'", "--frame-every 10 --tempo 6666",
         95, 10, 6666},
    };
    for (const auto& c : cases) {
        const std::string options = c.pattern + " --passes " + std::to_string(c.passes);
        SCOPED_TRACE(options + " " + c.gif);
        const Result r = run("mustrina-render", options + " " + c.gif + " --gif g.gif --raw g.raw");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(run("mustrina-render", options + " --raw alone.raw").status, 0);
        // Asking for a film as well must not change the raw picture.
        EXPECT_TRUE(slurp(dir / "g.raw") == slurp(dir / "alone.raw"));
        const Film film = read_film(dir / "g.gif");
        EXPECT_TRUE(film.loops_for_ever);
        EXPECT_EQ(film.width, 640);
        EXPECT_EQ(film.palette.size(), 16u);
        // Frames after pass 1, 1 + K, 1 + 2K, ... and the last, each from that pass's delay on.
        std::vector<long long> taken;
        // The strict comparison keeps the last pass from being listed twice. For 61 passes with a
        // step of 2 the loop ends at 59 and 61 is added after it, 31 frames in all; for 95 with a
        // step of 10 it gives 1, 11, ... 91 and then 95.
        for (long long p = 1; p < c.passes; p += c.every) taken.push_back(p);
        taken.push_back(c.passes);
        // Pass p begins after p - 1 tempos. Rounding the clock and not the single delay keeps
        // errors from adding up: at 5555 passes 9 and 11 begin at 44 and 56 hundredths, a delay of
        // 12 where most others are 11.
        const auto shown = [&](long long pass) { return rounded_cs((pass - 1) * c.tempo); };
        // Asserted, because the loop below indexes the frames by the positions in taken.
        ASSERT_EQ(film.frames.size(), taken.size());
        for (std::size_t k = 0; k + 1 < taken.size(); ++k)
            ASSERT_EQ(film.frames[k].delay, shown(taken[k + 1]) - shown(taken[k])) << "frame " << k;
        // The finished picture stands for 3 seconds before the film starts over. The delays before
        // it add up to the start of the last pass, which gives the total checked next.
        EXPECT_EQ(film.frames.back().delay, 300);
        EXPECT_EQ(film.total_delay(), shown(c.passes) + 300);
        EXPECT_TRUE(canvas_is(film.frames.back().canvas, slurp(dir / "g.raw")));
    }
    // No pass: one frame, the screen before the first stamp.
    ASSERT_EQ(run("mustrina-render", "--passes 0 --gif z.gif --raw z.raw").status, 0);
    const Film still = read_film(dir / "z.gif");
    ASSERT_EQ(still.frames.size(), 1u);
    EXPECT_TRUE(canvas_is(still.frames[0].canvas, slurp(dir / "z.raw")));
    EXPECT_EQ(still.frames[0].delay, 300);
    // A recipe's pattern as a film: the same last frame.
    ASSERT_EQ(run("mustrina-render", readme + " --passes 40 --png p.png --gif p.gif").status, 0);
    ASSERT_EQ(run("mustrina-render", "--from p.png --gif q.gif --raw q.raw").status, 0);
    EXPECT_TRUE(canvas_is(read_film(dir / "q.gif").frames.back().canvas, slurp(dir / "q.raw")));
    // The film drawn from the recipe is the same file byte for byte, so timing and frames come out
    // alike as well as the last picture.
    EXPECT_EQ(slurp(dir / "p.gif"), slurp(dir / "q.gif"));
}

// A poster is one page of the paper asked for, the work area embedded once at its own size and
// never smoothed, and a caption whose text is the values and the recipe.
TEST_F(Tools, RenderMakesAPosterOfOnePageWithSharpPixelsAndTheRecipe) {
    struct Case {
        const char* options;
        const char* page;  // as pdfinfo gives it
    } cases[] = {
        {"", "595.276 x 841.89 pts (A4)"},
        {"--paper A3", "841.89 x 1190.55 pts (A3)"},
        {"--paper A2 --landscape", "1683.78 x 1190.55 pts (A2)"},
        {"--paper Letter --landscape", "792 x 612 pts (letter)"},
        {"--paper Legal", "612 x 1008 pts"},  // 8.5 x 14 inches; pdfinfo names no size
    };
    const std::string values = "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // No --passes is given, so the tool chooses 576 for these values, and the caption must
        // state that number.
        const Result r = run("mustrina-render", values + " " + c.options + " --pdf p.pdf");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "passes: 576\n");
        const Result info = shell("pdfinfo p.pdf");
        // Follows pdfinfo's column layout to the blank, as does the line on the page size.
        EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Page size:       " + std::string(c.page)), std::string::npos)
            << info.out;
        // One image, 640 x 384, with interpolation off: the 14th column of pdfimages -list.
        const Result images = shell("pdfimages -list p.pdf | tail -n +3");
        // The command has dropped the two heading lines, so each remaining line describes one
        // image and is split at blanks into its fields.
        std::istringstream rows(images.out);
        std::vector<std::vector<std::string>> list;
        for (std::string line; std::getline(rows, line);) {
            std::istringstream words(line);
            list.emplace_back(std::istream_iterator<std::string>(words),
                              std::istream_iterator<std::string>());
        }
        ASSERT_EQ(list.size(), 1u) << images.out;
        // Guards the field numbers used below: counted from 0, fields 3 and 4 are width and height
        // and field 9 is the interpolation flag.
        ASSERT_GE(list[0].size(), 10u) << images.out;
        EXPECT_EQ(list[0][3], "640");
        EXPECT_EQ(list[0][4], "384");
        EXPECT_EQ(list[0][9], "no") << "interpolation: " << images.out;
        const Result text = shell("pdftotext -enc UTF-8 p.pdf -");
        EXPECT_NE(text.out.find("mustrina-render " + values + " --passes 576"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("X 9, Y 9, H 14"), std::string::npos) << text.out;
        const Result check = shell("qpdf --check p.pdf");
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }

    // A tile text's characters come back as they are in the recipe, one line however wide they
    // are set.
    ASSERT_EQ(run("mustrina-render", "--tile 'a b☺␀' --passes 7 --pdf t.pdf").status, 0);
    EXPECT_NE(shell("pdftotext -enc UTF-8 t.pdf -")
                  .out.find("mustrina-render --x 8 --y 8 --h 0 --tile 'a b☺␀' --a 14 --b 22 "
                            "--s 22 --passes 7\n"),
              std::string::npos);

    // The picture in the page is the work area of the plain render, pixel for pixel.
    ASSERT_EQ(run("mustrina-render", values + " --raw p.raw").status, 0);
    // pdfimages writes it as a PPM: "P6", width, height, 255, then the RGB bytes.
    ASSERT_EQ(shell("pdfimages p.pdf img").status, 0);
    // p.pdf is what the last case of the loop left behind. Its values are those of p.raw, and the
    // paper has no influence on the image inside.
    const std::string raw = slurp(dir / "p.raw"), ppm = slurp(dir / "img-000.ppm");
    const std::string head = "P6\n640 384\n255\n";
    ASSERT_EQ(ppm.substr(0, head.size()), head);
    const std::string rgb = ppm.substr(head.size());
    ASSERT_EQ(rgb.size(), 640u * 384u * 3u);
    // The first 640 x 384 bytes of the raw screen are the work area. Each index is looked up in
    // the palette, whose entries hold red, green and blue from the high byte down, and must give
    // the three bytes of the PPM.
    for (std::size_t i = 0; i < 640u * 384u; ++i) {
        const std::uint32_t colour = mustrina::kPalette[static_cast<unsigned char>(raw[i])];
        ASSERT_EQ(static_cast<unsigned char>(rgb[3 * i]), colour >> 16 & 255) << i;
        ASSERT_EQ(static_cast<unsigned char>(rgb[3 * i + 1]), colour >> 8 & 255) << i;
        ASSERT_EQ(static_cast<unsigned char>(rgb[3 * i + 2]), colour & 255) << i;
    }
}

// --scale K: the same picture K times as large, each pixel a K x K square, with its print
// resolution (K x 96 dpi) and the recipe.
TEST_F(Tools, RenderScalesAPictureForPrintPixelForPixel) {
    ASSERT_EQ(run("mustrina-render", "--x 3 --y 5 --png plain.png").status, 0);
    const Png plain = read_png(dir / "plain.png");
    for (const int k : {1, 4}) {
        SCOPED_TRACE(k);
        const Result r =
            run("mustrina-render", "--x 3 --y 5 --png big.png --scale " + std::to_string(k));
        ASSERT_EQ(r.status, 0) << r.err;
        const Png big = read_png(dir / "big.png");
        ASSERT_EQ(big.w, 640u * k);
        ASSERT_EQ(big.h, 480u * k);
        EXPECT_EQ(big.palette, 16);
        // The large pixel (x, y) comes from (x / k, y / k) of the plain picture: at k = 4 columns
        // 4 to 7 all repeat column 1.
        for (unsigned y = 0; y < big.h; ++y)
            for (unsigned x = 0; x < big.w; ++x)
                ASSERT_EQ(big.pixels[y * big.w + x], plain.pixels[(y / k) * 640 + x / k])
                    << x << "," << y;
        EXPECT_EQ(mustrina::read_png_text((dir / "big.png").string(), "MUSTRINA"),
                  mustrina::read_png_text((dir / "plain.png").string(), "MUSTRINA"));
        // pHYs: pixels per metre each way, unit metre.
        const std::string bytes = slurp(dir / "big.png");
        // In a PNG file the data of a chunk follow its four-letter name: 4 bytes for x, 4 for y
        // and one for the unit, hence the offsets 4, 8 and 12 below.
        const std::size_t at = bytes.find("pHYs");
        ASSERT_NE(at, std::string::npos);
        // PNG numbers have their high byte first. The cast to unsigned char keeps a byte of 0x80
        // or more from spreading its sign over the higher bits.
        const auto u32 = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 24 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 8 |
                   static_cast<unsigned char>(bytes[i + 3]);
        };
        // A metre is 39.37 inches, so 96 dpi gives 3779.5 and 384 dpi gives 15118.1, each rounded
        // to a whole number. A scale of 1 leaves the pixels alone but still records a resolution.
        const std::uint32_t per_metre = k == 1 ? 3780 : 15118;  // 96 and 384 dpi
        EXPECT_EQ(u32(at + 4), per_metre);
        EXPECT_EQ(u32(at + 8), per_metre);
        EXPECT_EQ(bytes[at + 12], 1);
    }
    // The plain picture records no resolution, as before.
    EXPECT_EQ(slurp(dir / "plain.png").find("pHYs"), std::string::npos);
}

TEST_F(Tools, RenderRefusesOutputOptionsItCannotUse) {
    const struct {
        const char* args;
        // 2 where the options do not fit together or are out of range, 1 where they are good and
        // the file cannot be written.
        int status;
        const char* says;
    } cases[] = {
        {"--frame-every 3 --png o.png", 2, "--frame-every: only with --gif"},
        {"--tempo 100 --raw o.raw", 2, "--tempo: only with --gif"},
        {"--tempo 1 --gif o.gif", 2, "--tempo: 1 is out of range; it accepts 2..6666"},
        {"--tempo 6667 --gif o.gif", 2, "--tempo"},
        {"--frame-every 0 --gif o.gif", 2, "--frame-every"},
        {"--gif ''", 2, "--gif: needs a file name"},
        {"--gif missing/o.gif", 1, "cannot write missing/o.gif"},
        {"--gif /dev/full --passes 10", 1, "cannot write /dev/full"},
        {"--paper A4 --png o.png", 2, "--paper: only with --pdf"},
        {"--landscape --png o.png", 2, "--landscape: only with --pdf"},
        {"--paper A5 --pdf o.pdf", 2, "--paper: 'A5' is not a paper size; it accepts A4|A3|A2"},
        {"--paper a4 --pdf o.pdf", 2, "--paper: 'a4'"},
        {"--pdf ''", 2, "--pdf: needs a file name"},
        {"--scale 4 --raw o.raw", 2, "--scale: only with --png"},
        {"--scale 0 --png o.png", 2, "--scale: 0 is out of range; it accepts 1..16"},
        {"--scale 17 --png o.png", 2, "--scale"},
        {"--pdf missing/o.pdf --passes 0", 1, "cannot write missing/o.pdf"},
        {"--pdf /dev/full --passes 0", 1, "cannot write /dev/full"},
        {"--png /dev/full --scale 2 --passes 0", 1, "cannot write /dev/full"},
    };
    for (const auto& c : cases) {
        const Result r = run("mustrina-render", c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_TRUE(one_line(r.err)) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        // Holds for the failed writes as well: neither an output nor a temporary file may remain.
        EXPECT_TRUE(files().empty()) << c.args;
    }
}

TEST_F(Tools, AReplayRecordsWhatTheScreenShowsPanelsIncluded) {
    // Out of the intro; the recording runs through a few passes, the help panel and after it.
    write("s.txt",
          "key Space\nwait 0.5\nrecord film.gif\nwait 0.5\nkey F1\nwait 1\nshot help.raw\n"
          "wait 1\nkey Esc\nwait 0.4\nshot end.raw\nstop\nwait 0.5\nshot after.raw\n"
          "record tail.gif\nwait 0.25\n");
    const Result r = run("mustrina-replay", "s.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const Film film = read_film(dir / "film.gif");
    EXPECT_TRUE(film.loops_for_ever);
    // 2.9 s recorded (the last frame shown for one 50th at least): about a frame a pass
    // (55.55 ms) outside the panel, one for the panel, which waits for a key.
    EXPECT_GE(film.total_delay(), 290);
    EXPECT_LE(film.total_delay(), 294);
    // Outside the 2 seconds of the panel 0.9 seconds remain, about 16 passes at 55.55 ms, and the
    // panel adds a frame. The bounds are loose because the screen may also change between passes.
    EXPECT_GE(film.frames.size(), 15u);
    EXPECT_LE(film.frames.size(), 30u);
    bool panel = false;
    for (const auto& f : film.frames) {
        EXPECT_GE(f.delay, 2);
        // Once a frame has matched the shot of the panel the flag stays set, so one matching frame
        // anywhere in the film is enough.
        panel = panel || canvas_is(f.canvas, slurp(dir / "help.raw"));
    }
    EXPECT_TRUE(panel) << "no frame shows the help panel";
    EXPECT_TRUE(canvas_is(film.frames.back().canvas, slurp(dir / "end.raw")));
    // The program went on for half a second after stop. That its later screen differs from the
    // last frame shows that the recording had really ended.
    EXPECT_FALSE(canvas_is(film.frames.back().canvas, slurp(dir / "after.raw")));
    // A recording without its stop ends with the script.
    const Film tail = read_film(dir / "tail.gif");
    // 0.25 seconds are 25 hundredths, again with a little room for the last frame.
    EXPECT_GE(tail.total_delay(), 25);
    EXPECT_LE(tail.total_delay(), 27);
}

TEST_F(Tools, ReplayRecordingsNameTheirLineWhenTheScriptIsWrong) {
    const struct {
        const char* script;
        int status;
        const char* says;
    } cases[] = {
        {"wait 1\nrecord\n", 2, "s.txt: line 2: record needs a file name"},
        {"wait 1\nstop\n", 2, "s.txt: line 2: stop without a record before it"},
        {"record a.gif\nwait 1\nrecord b.gif\n", 2,
         "s.txt: line 3: record while the recording of line 1 goes on"},
        {"key Space\nrecord nodir/a.gif\nwait 1\n", 1, "cannot write nodir/a.gif"},
        {"key Space\nrecord /dev/full\nwait 10\n", 1, "cannot write /dev/full"},
    };
    // The first three scripts are refused before they run, the other two fail while writing. In
    // all of them the folder must hold the script alone afterwards, so a recording that was begun
    // has to be taken away.
    for (const auto& c : cases) {
        write("s.txt", c.script);
        const Result r = run("mustrina-replay", "s.txt");
        EXPECT_EQ(r.status, c.status) << c.script;
        EXPECT_TRUE(one_line(r.err)) << c.script;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.script << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "a.gif"));
        EXPECT_EQ(files(), std::vector<std::string>{"s.txt"}) << c.script;
    }
}

// --- mustrina-atlas

namespace {

// Where the cells of a sheet stand: 8 pixels around the grid and between cells, a label of
// `lines` text lines 4 pixels under each cell.
struct SheetGeometry {
    // Cells are numbered from 0 along the rows, so columns has to match the sheet being read.
    // lines is the number of text lines below a cell.
    int scale, columns, lines;
    int cell_w() const { return 640 / scale; }
    int cell_h() const { return 384 / scale; }
    // At scale 1 the second cell starts at 8 + 648 = 656, which leaves 8 pixels after the first.
    int x(int k) const { return 8 + k % columns * (cell_w() + 8); }
    // A row takes the cell, 4 pixels, the label lines and 8 pixels: at scale 1 with one line that
    // is 384 + 4 + 16 + 8 = 412, so the second row starts at 420.
    int y(int k) const { return 8 + k / columns * (cell_h() + 4 + 16 * lines + 8); }
};

// The pixels of an indexed sheet at (x, y) .. (x + w, y + h), row by row.
std::string region(const Png& png, int x, int y, int w, int h) {
    // The result has the layout of a raw screen of width w, so a cell at scale 1 can be compared
    // directly with the start of a --raw file. The rectangle has to lie within the sheet.
    std::string out;
    for (int row = y; row < y + h; ++row)
        out.append(
            reinterpret_cast<const char*>(&png.pixels[static_cast<std::size_t>(row) * png.w + x]),
            w);
    return out;
}

// A text line in the program's 8 x 16 font: colour 15 on the sheet's colour 8.
std::string text_pixels(const std::string& cp437_bytes, int width_chars) {
    // Starts as an all-background block of 16 rows, so the unused width behind the text is
    // compared as well and stray characters would be noticed. The text must not be longer than
    // width_chars.
    std::string out(16 * 8 * width_chars, char(8));
    for (std::size_t k = 0; k < cp437_bytes.size(); ++k)
        for (int row = 0; row < 16; ++row)
            for (int bit = 0; bit < 8; ++bit)
                if (mustrina::kFont8x16[static_cast<unsigned char>(cp437_bytes[k])][row] &
                    (0x80 >> bit))
                    out[row * 8 * width_chars + 8 * k + bit] = char(15);
    return out;
}

}  // namespace

TEST_F(Tools, AtlasCellsAtScaleOneAreTheRenderToolsWorkAreas) {
    // A range with a step across, a list down.
    Result r =
        run("mustrina-atlas",
            "--vary x=3..7..2 --vary b=8,14 --h 3 --i 9 --passes 500 --cell-scale 1 --png s.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cells: 6\n");
    EXPECT_EQ(r.err, "");  // no progress bar on a file
    Png sheet = read_png(dir / "s.png");
    SheetGeometry g{1, 3, 1};
    // The left margin, three cells of 640 with 8 pixels behind each, less the gap behind the last
    // one, plus the right margin: 1952 pixels.
    ASSERT_EQ(sheet.w, 8u + 3 * 648 - 8 + 8);
    int k = 0;
    // The second --vary runs down the sheet and the first across it, so b is the outer loop and k
    // counts the cells in the order they are laid out.
    for (const int b : {8, 14}) {
        for (const int x : {3, 5, 7}) {
            const std::string args = "--x " + std::to_string(x) + " --b " + std::to_string(b) +
                                     " --h 3 --i 9 --passes 500 --raw c.raw";
            ASSERT_EQ(run("mustrina-render", args).status, 0);
            EXPECT_EQ(region(sheet, g.x(k), g.y(k), 640, 384),
                      slurp(dir / "c.raw").substr(0, 640 * 384))
                << args;
            const std::string label = "X " + std::to_string(x) + " B " + std::to_string(b);
            // The label begins 4 pixels under the cell, at 384 + 4 = 388, and its 80 characters of
            // 8 pixels span the cell's width.
            EXPECT_EQ(region(sheet, g.x(k), g.y(k) + 388, 640, 16), text_pixels(label, 80))
                << label;
            ++k;
        }
    }

    // Recipes: a line with a tile text and a title, a picture's recipe, a comment, an empty line.
    r = run("mustrina-render", "--x 11 --y 4 --colour-off --png pic.png");
    ASSERT_EQ(r.status, 0) << r.err;
    // Takes the number out of "passes: N\n" by dropping the 8 characters in front and the line
    // end; the default number for X 11 and Y 4 is needed for the label below.
    const std::string passes = r.out.substr(8, r.out.size() - 9);
    // The # inside the quotes belongs to the tile text, while the one after the options starts the
    // title. The last entry names a picture and takes its recipe from there.
    write("list.txt",
          "# two cells\n"
          "--x 5 --y 9 --tile 'Abc☺#' --b 12 --s 12 --mirror --passes 777  # Tiled, mirrored\n"
          "\n"
          "pic.png\n");
    r = run("mustrina-atlas", "--recipes list.txt --cell-scale 1 --png l.png");
    ASSERT_EQ(r.status, 0) << r.err;
    sheet = read_png(dir / "l.png");
    // Two cells side by side, with two lines of label because one of them has a title.
    g = {1, 2, 2};
    ASSERT_EQ(run("mustrina-render",
                  "--x 5 --y 9 --tile 'Abc☺#' --b 12 --s 12 --mirror --passes 777 --raw c.raw")
                  .status,
              0);
    EXPECT_EQ(region(sheet, g.x(0), g.y(0), 640, 384), slurp(dir / "c.raw").substr(0, 640 * 384));
    ASSERT_EQ(run("mustrina-render", "--from pic.png --raw c.raw").status, 0);
    EXPECT_EQ(region(sheet, g.x(1), g.y(1), 640, 384), slurp(dir / "c.raw").substr(0, 640 * 384));
    EXPECT_EQ(region(sheet, g.x(0), g.y(0) + 388, 640, 16), text_pixels("Tiled, mirrored", 80));
    // The second label line starts 16 pixels further down. ☺ is byte 1 in the program's character
    // set, and the H value is shown although it was not given.
    EXPECT_EQ(region(sheet, g.x(0), g.y(0) + 404, 640, 16),
              text_pixels("X 5 Y 9 H 0 Abc\x01# A 14 B 12 S 12 mirror 777 passes", 80));
    // A cell without a title has its values in the first line and leaves the second one blank.
    EXPECT_EQ(region(sheet, g.x(1), g.y(1) + 388, 640, 16),
              text_pixels("X 11 Y 4 H 0 I 4 A 14 B 22 S 22 colour off " + passes + " passes", 80));
    EXPECT_EQ(region(sheet, g.x(1), g.y(1) + 404, 640, 16), text_pixels("", 80));
}

TEST_F(Tools, AtlasSheetCarriesTheOptionsThatMakeItAgain) {
    write("list.txt", "--x 5 --y 9 --tile 'a b' --passes 300 # Blanks\n--x 2 --cycle\n");
    // The three sheets differ in what they must remember: two varied parameters with shared
    // options, cells from a list, and a chosen number of columns and scale.
    for (const char* args : {"--vary x=1..3 --vary y=4,2 --mirror --cycle --png s.png",
                             "--recipes list.txt --cell-scale 3 --png s.png",
                             "--vary passes=0..1000..250 --columns 2 --cell-scale 1 --png s.png"}) {
        Result r = run("mustrina-atlas", args);
        ASSERT_EQ(r.status, 0) << args << ": " << r.err;
        // With the list gone, --from can work from the sheet alone; it is written again at the end
        // of the round for the next set of arguments.
        fs::remove(dir / "list.txt");  // the sheet holds its cells itself
        r = run("mustrina-atlas", "--from s.png --png again.png");
        ASSERT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(slurp(dir / "again.png"), slurp(dir / "s.png")) << args;
        write("list.txt", "--x 5 --y 9 --tile 'a b' --passes 300 # Blanks\n--x 2 --cycle\n");
    }
    // The file is the same however many processors make it (its bands are of fixed height).
    for (const char* jobs : {"1", "3"}) {
        // The same sheet is made with one and with three jobs, and the files are compared below
        // byte for byte, compression included.
        const Result r = run("mustrina-atlas", std::string("--vary x=1..40 --cycle --cell-scale 1 "
                                                           "--png j") +
                                                   jobs + ".png --jobs " + jobs);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(slurp(dir / "j1.png"), slurp(dir / "j3.png"));
    // At scale 4 each pixel is the mean of 16 palette colours.
    ASSERT_EQ(run("mustrina-atlas", "--vary x=6 --png m.png").status, 0);
    ASSERT_EQ(run("mustrina-render", "--x 6 --raw c.raw").status, 0);
    const std::string raw = slurp(dir / "c.raw");
    std::FILE* f = std::fopen((dir / "m.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_image image{};
    // Uses libpng's simplified reader, which converts to RGB whatever the colour type of the file;
    // read_png would return indices, and averaged colours need the real values.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_stdio(&image, f));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    std::fclose(f);
    EXPECT_EQ(image.width, 16u + 160u);
    // Samples every seventh row and every fifth column of the 160 x 96 cell, which is enough to
    // spot a wrong average or an offset.
    for (int cy = 0; cy < 96; cy += 7) {
        for (int cx = 0; cx < 160; cx += 5) {
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        sum += mustrina::kPalette[raw[(cy * 4 + y) * 640 + cx * 4 + x]] >>
                                   (16 - 8 * ch) &
                               255;
                // Adding 8 before dividing by 16 rounds to the nearest value: a sum of 24 gives 2,
                // a sum of 23 gives 1. The 8 in the index steps over the margin around the cell.
                ASSERT_EQ(rgb[((8 + cy) * image.width + 8 + cx) * 3 + ch], (sum + 8) / 16)
                    << cx << "," << cy;
            }
        }
    }
}

// Reads the addresses out of the generated page and follows them, so that the page, the
// thumbnails, the full pictures and the settings passed to the web edition are all tested through
// the links a reader would use.
TEST_F(Tools, AtlasPageLinksPicturesThatRedrawAndTheWebEdition) {
    write("list.txt",
          "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --passes 900 # Rosette <&>\n"
          "--x 4 --y 7 --tile 'Zick☺Zack' --b 10 --s 12 --mirror --colour-off --cycle\n");
    Result r =
        run("mustrina-atlas", "--recipes list.txt --html 'my page.html' --web-url index.html");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = slurp(dir / "my page.html");
    EXPECT_NE(page.find("Rosette &lt;&amp;&gt;"), std::string::npos);
    std::vector<std::string> links, pictures, web;
    for (const std::string attribute : {"href=\"", "src=\""}) {
        for (std::size_t at = page.find(attribute); at != std::string::npos;
             at = page.find(attribute, at + 1)) {
            const std::size_t start = at + attribute.size();
            std::string value = page.substr(start, page.find('"', start) - start);
            // Turns &amp; back into &, as a browser does, by keeping the first character and
            // erasing the four after it.
            for (std::size_t amp; (amp = value.find("&amp;")) != std::string::npos;)
                value.erase(amp + 1, 4);
            // rfind with position 0 asks whether the value begins with this text. Its 11
            // characters are cut off, which leaves the settings behind the #.
            if (value.rfind("index.html#", 0) == 0)
                web.push_back(value.substr(11));
            else
                (attribute == "src=\"" ? pictures : links).push_back(value);
        }
    }
    ASSERT_EQ(links.size(), 2u);
    ASSERT_EQ(pictures.size(), 2u);
    // The settings are written out as a query: the tile's ☺ as its three UTF-8 bytes in percent
    // form, mirror as 1 and the colour switched off as 0, without a number of passes.
    EXPECT_EQ(web, (std::vector<std::string>{
                       "x=9&y=9&h=14&i=1&a=11&b=22&s=18",
                       "x=4&y=7&h=0&tile=Zick%E2%98%BAZack&a=14&b=10&s=12&mirror=1&colour=0"}));
    for (std::size_t k = 0; k < 2; ++k) {
        // The page's addresses name files beside it (its folder's blank as %20).
        const std::string small =
            "my page-pictures/" + pictures[k].substr(pictures[k].find('/') + 1);
        // The page writes the folder's blank as %20, so the folder is put in by hand and just the
        // file name is taken from the address.
        const std::string full = "my page-pictures/" + links[k].substr(links[k].find('/') + 1);
        png_image thumbnail{};
        thumbnail.version = PNG_IMAGE_VERSION;
        EXPECT_TRUE(png_image_begin_read_from_file(&thumbnail, (dir / small).c_str())) << small;
        EXPECT_EQ(thumbnail.width, 160u) << small;
        // Only the header was read, so the image has to be released here; finishing the read would
        // have done it.
        png_image_free(&thumbnail);
        const Png picture = read_png(dir / full);
        ASSERT_EQ(picture.pixels.size(), 640u * 480u) << full;
        // The name has a blank and so needs quotes. The full picture must carry a recipe that
        // draws the same 640 x 480 screen once more.
        ASSERT_EQ(run("mustrina-render", "--from '" + full + "' --raw again.raw").status, 0);
        const std::string again = slurp(dir / "again.raw");
        EXPECT_TRUE(
            std::equal(again.begin(), again.end(), picture.pixels.begin(),
                       [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
            << full;
    }
    EXPECT_EQ(links[0].substr(0, 20), "my%20page-pictures/0");
}

TEST_F(Tools, AtlasPageIsValidHtml) {
    // html-validate comes with the web edition's test packages (npm ci in web/).
    const fs::path validate = MUSTRINA_SOURCE_DIR "/web/node_modules/.bin/html-validate";
    // Without the validator there is nothing to test, and the test is skipped.
    if (!fs::exists(validate)) GTEST_SKIP() << "html-validate is not installed (npm ci in web/)";
    write("list.txt",
          "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 # Rosette <&> \"quoted\"\n"
          "--x 4 --y 7 --tile 'Zick☺Zack' --b 10 --s 12 --mirror --colour-off --cycle\n");
    // The title, the list and the web address hold <, >, & and quotes, which would break the page
    // if one of them were written without escaping.
    Result r = run("mustrina-atlas",
                   "--recipes list.txt --html 'my page.html' --web-url 'index.html?a=1&b=2' "
                   "--title 'Lace & more'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string command = "'";
    command += validate.string();
    command += "' 'my page.html'";
    r = shell(command);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(Tools, AtlasRejectsBadInputWithOneLineNamingIt) {
    write("bad.txt", "--x 5\n--x 6 --tile 'open\n");
    write("range.txt", "--x 5 --y 41\n");
    write("nopic.txt", "missing.png\n");
    std::string many;
    // One line more than the 4096 that are accepted. k % 40 + 1 keeps X between 1 and 40, so the
    // number of lines is the one thing wrong.
    for (int k = 0; k < 4097; ++k) many += "--x " + std::to_string(k % 40 + 1) + "\n";
    write("many.txt", many);
    struct Case {
        const char* args;
        const char* names;
    } cases[] = {
        {"--vary x=0..12 --png o.png", "--vary x=0..12: --x: 0 is out of range"},
        {"--vary b=8,14,23 --png o.png", "--vary b=8,14,23: --b: 23"},
        {"--vary h=1..3..0 --png o.png", "--vary h=1..3..0"},
        {"--vary x=1..40 --vary passes=0..102 --png o.png", "4120 cells"},
        {"--recipes many.txt --png o.png", "many.txt line 4097"},
        {"--recipes bad.txt --png o.png", "bad.txt line 2"},
        {"--recipes range.txt --png o.png", "range.txt line 1: the recipe is not valid: --y"},
        {"--recipes nopic.txt --png o.png", "missing.png"},
        {"--recipes nosuch.txt --png o.png", "nosuch.txt"},
        {"--vary x=1..3", "--png"},
        {"--vary x=1..3 --x 2 --png o.png", "--x"},
        {"--vary x=1,2 --frobnicate --png o.png", "frobnicate"},
        {"--vary x=1,2 --cell-scale 9 --png o.png", "--cell-scale"},
        {"--vary x=1,2 --jobs 0 --png o.png", "--jobs"},
        {"--from list.txt --png o.png", "--from list.txt"},
    };
    // The message has to lead to the place: the --vary argument as typed, or the list and its
    // line. The case with 4120 cells is 40 values of X times the 103 values from 0 to 102.
    for (const Case& c : cases) {
        const Result r = run("mustrina-atlas", c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(one_line(r.err)) << c.args;
        EXPECT_FALSE(fs::exists(dir / "o.png")) << c.args;
    }
}

TEST_F(Tools, AtlasThatCannotWriteSaysSoInOneLine) {
    for (const char* args : {"--vary x=1,2 --png /dev/full", "--vary x=1,2 --png missing/o.png",
                             "--vary x=1,2 --html missing/o.html"}) {
        const Result r = run("mustrina-atlas", args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(one_line(r.err)) << args << ": " << r.err;
        // The count of cells may not be reported for a sheet or page that was not written.
        EXPECT_EQ(r.out, "") << args;
    }
}

TEST_F(Tools, AtlasShowsItsProgressOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    // script runs the tool on a pseudo-terminal, where its messages and its progress bar arrive
    // together on script's standard output; the option e hands the tool's exit status on.
    const Result r =
        shell("script -qec '\"$BIN/mustrina-atlas\" --vary x=1..12 --cycle --png s.png' /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\rmustrina-atlas ["), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("] 12/12"), std::string::npos) << r.out;
    // Back to the start of the line and erase to its end, so that the bar is gone before the
    // closing message appears.
    EXPECT_NE(r.out.find("\r\033[Kcells: 12"), std::string::npos) << r.out;
}

TEST_F(Tools, AtlasStoppedByASignalLeavesNoFile) {
    // Stopped once its first pictures are written; the sheet, the page and the pictures' folder
    // are all left unwritten, and the pictures made so far are taken away. (SIGTERM: a
    // background job of a shell without job control starts with SIGINT ignored, and keeps it
    // so; test_outputs sends every signal to a child of its own.)
    const Result r = shell(
        "\"$BIN/mustrina-atlas\" --vary x=1..40 --vary y=1..40 --cycle --mirror --jobs 2 "
        "--png s.png --html p.html & pid=$!; "
        "until ls .p-pictures.tmp-*/0*.png >/dev/null 2>&1; do sleep 0.05; done; "
        "kill -TERM $pid; wait $pid; echo $?");
    // The shell reports a process ended by a signal as 128 plus its number, and SIGTERM is 15. The
    // number is printed by echo, so it is read from the output and not from r.status.
    EXPECT_EQ(r.out, "143\n") << r.err;
    EXPECT_EQ(r.err, "mustrina-atlas: stopped by SIGTERM; the output was not written\n");
    // files() also lists names that begin with a dot, so the hidden folder the pictures were
    // gathered in would be seen here. The name is looked up just when the check fails, when the
    // list is not empty.
    EXPECT_TRUE(files().empty()) << files().front();
}

TEST_F(Tools, TheGalleryHasItsTitlesAndTheReadmeShowsItsSheet) {
    // docs/gallery.png is the sheet of docs/gallery.txt as the README says it is made.
    std::istringstream list(slurp(MUSTRINA_SOURCE_DIR "/docs/gallery.txt"));
    int cells = 0;
    for (std::string line; std::getline(list, line);) {
        // Blank lines and comment lines make no cell, so the count can be compared with the tool's
        // "cells:" line below.
        if (line.empty() || line[0] == '#') continue;
        ++cells;
        EXPECT_NE(line.find(" # "), std::string::npos) << "no title: " << line;
    }
    EXPECT_GE(cells, 24);
    const Result r = run("mustrina-atlas", "--recipes '" MUSTRINA_SOURCE_DIR
                                           "/docs/gallery.txt' --columns 6 --png g.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cells: " + std::to_string(cells) + "\n");
    // Gives the decoded colours, or nothing if the file cannot be read. Comparing colours and not
    // file bytes leaves room for another way of compressing the same picture.
    const auto pixels = [](const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::vector<unsigned char> rgb;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
        return rgb;
    };
    const std::vector<unsigned char> made = pixels((dir / "g.png").string());
    // Must hold before the comparison, because two pictures that both failed to load would be
    // equal as empty vectors.
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == pixels(MUSTRINA_SOURCE_DIR "/docs/gallery.png"))
        << "docs/gallery.png is not the sheet of docs/gallery.txt: remake it as its first lines "
           "say";
}
