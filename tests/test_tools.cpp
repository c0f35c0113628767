// The command-line tools as a user runs them: options, messages, exit statuses and files.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        const std::string cmd = "cd '" + dir.string() + "' && '" MUSTRINA_BINARY_DIR "/" + tool + "' " +
                                args + " >'" + out + "' 2>'" + err + "'";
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
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), png.pixels.begin(),
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
}

TEST_F(Tools, RenderPassesAndCycle) {
    EXPECT_EQ(run("mustrina-render", "--passes 0 --raw a.raw").out, "passes: 0\n");
    EXPECT_EQ(run("mustrina-render", "--cycle --x 1 --y 2 --raw b.raw").out, "passes: 201110\n");
    EXPECT_EQ(run("mustrina-render", "--cycle --x 40 --y 40 --raw c.raw").out, "passes: 112\n");
    const Result tile = run("mustrina-render", "--tile 'Abc☺' --b 9 --s 9 --mirror --colour-off --raw d.raw");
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
    r = run("mustrina-render", "--raw /dev/full");
    EXPECT_EQ(r.status, 1);
    struct stat st{};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ::chmod((dir / "ro").c_str(), 0755);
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
    for (const char* field : {"\"param_x\": 8", "\"click_on\": 1", "\"tempo\": 5555", "\"tile_text\": \"\"",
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
