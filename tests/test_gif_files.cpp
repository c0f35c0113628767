// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Animated GIFs read back with giflib: the palette, the loop, the frames' rectangles, their
// delays in hundredths of a second against the exact times given, and the pictures a player shows.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/program.h"
#include "host/files/gif_files.h"
#include "host/files/screen_recorder.h"
#include "host/headless/headless_host.h"
#include "pattern/pattern_setup.h"
#include "platform/failure.h"
#include "support/gif_film.h"

namespace mustrina {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

// Times in steps of 10 us (the tempo's unit), as the tools count them.
Ticks steps(std::int64_t n) { return n * kTicksPerTempoStep; }
// n steps in hundredths of a second, rounded half up: the exact figure the delays must add up to.
std::int64_t rounded_cs(std::int64_t n) { return (n + 500) / 1000; }

using test_support::Film;
using test_support::Frame;
using test_support::read_film;

struct GifFiles : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mustrina-gif-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        return names;
    }
};

// A small picture that differs from frame to frame: one cell a frame, in turn.
Pixels small_frame(int n, int width = 16, int height = 8) {
    Pixels p(static_cast<std::size_t>(width) * height, 0);
    for (int k = 0; k <= n; ++k) p[static_cast<std::size_t>(k) % p.size()] = (k % 15) + 1;
    return p;
}

// Every image's LZW data decoded as strictly as the format allows: a clear code first, each code
// at the width the table has reached, no code that the table does not hold, the end code right
// after the last pixel and nothing after it. giflib is lenient about the end; some players are not.
// Returns "" or what is wrong, with the image's number.
std::string strict_lzw_faults(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto byte = [&](std::size_t i) {
        return i < d.size() ? static_cast<unsigned char>(d[i]) : 0;
    };
    std::size_t i = 13;
    if (byte(10) & 0x80) i += 3u * (2u << (byte(10) & 7));
    for (int image = 0; i < d.size(); ++image) {
        if (byte(i) == 0x3b) return "";
        if (byte(i) == 0x21) {  // an extension: skip its sub-blocks
            for (i += 2; byte(i); i += byte(i) + 1u) {
            }
            ++i;
            --image;
            continue;
        }
        if (byte(i) != 0x2c) return "a block that is neither image nor extension";
        const std::size_t pixels = static_cast<std::size_t>(byte(i + 5) | byte(i + 6) << 8) *
                                   static_cast<std::size_t>(byte(i + 7) | byte(i + 8) << 8);
        const int min_bits = byte(i + 10);
        std::string data;
        for (i += 11; byte(i); i += byte(i) + 1u) data += d.substr(i + 1, byte(i));
        ++i;
        const int clear = 1 << min_bits, end = clear + 1;
        std::vector<std::size_t> length(4096);  // of each code's string
        int width = min_bits + 1, next = 0, prev = -1;
        std::size_t at = 0, decoded = 0;
        std::uint32_t bits = 0;
        int have = 0;
        for (bool first = true;; first = false) {
            while (have < width && at < data.size()) {
                bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at++])) << have;
                have += 8;
            }
            if (have < width) return "image " + std::to_string(image) + ": the data ends early";
            const int code = static_cast<int>(bits & ((1u << width) - 1));
            bits >>= width;
            have -= width;
            if (first && code != clear)
                return "image " + std::to_string(image) + ": no clear code first";
            if (code == clear) {
                for (int c = 0; c < clear; ++c) length[c] = 1;
                width = min_bits + 1;
                next = end + 1;
                prev = -1;
                continue;
            }
            if (code == end) {
                if (decoded != pixels)
                    return "image " + std::to_string(image) + ": the end code too early";
                if (at != data.size())
                    return "image " + std::to_string(image) + ": data after the end code";
                break;
            }
            if (decoded >= pixels)
                return "image " + std::to_string(image) + ": no end code after the last pixel";
            if (code > next || (code == next && prev < 0))
                return "image " + std::to_string(image) + ": a code the table does not hold";
            const std::size_t n = code == next ? length[prev] + 1 : length[code];
            if (prev >= 0 && next < 4096) {
                length[next] = length[prev] + 1;
                if (++next == (1 << width) && width < 12) ++width;
            }
            decoded += n;
            prev = code;
        }
    }
    return "no trailer";
}

// The machine as mustrina-render sets it up for the README's pattern.
struct Rendering {
    HeadlessHost host;
    Machine machine{host};
    Program program{machine, ProgramOptions{.intro = false}};
    explicit Rendering(bool mirror) {
        program.start_up();
        start_pattern(program, {.values = {9, 9, 14, 1, 11, 22, 18, ""}, .mirror = mirror});
        program.redraw_work_area();
    }
    void pass() { run_passes(program, 1); }
    Pixels screen() const {
        return Pixels(machine.screen.pixels(), machine.screen.pixels() + kScreenPixels);
    }
};

TEST_F(GifFiles, TheBuildUpPlaysBackAsRenderedWithThePaletteAndAnEndlessLoop) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "no mirror");
        const fs::path path = dir / "build-up.gif";
        Rendering r(mirror);
        std::vector<Pixels> shown{r.screen()};
        {
            GifWriter gif(path.string());
            gif.add_frame(shown.back().data(), 0);
            for (int k = 1; k <= 120; ++k) {
                r.pass();
                if (k % 4) continue;
                shown.push_back(r.screen());
                gif.add_frame(shown.back().data(), steps(5555 * k));
            }
            gif.finish(steps(5555 * 120) + 3 * kTicksPerSecond);
        }
        const Film film = read_film(path);
        EXPECT_EQ(film.version, "GIF89a");
        EXPECT_EQ(film.width, 640);
        EXPECT_EQ(film.height, 480);
        EXPECT_EQ(film.colour_bits, 4);
        EXPECT_EQ(film.palette, std::vector<std::uint32_t>(kPalette.begin(), kPalette.end()));
        EXPECT_TRUE(film.loops_for_ever);
        ASSERT_EQ(film.frames.size(), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Frame& f = film.frames[i];
            EXPECT_EQ(f.disposal, DISPOSE_DO_NOT) << "frame " << i;
            EXPECT_TRUE(f.canvas == shown[i]) << "frame " << i << " shows another picture";
            if (i == 0) {
                EXPECT_FALSE(f.transparent);  // nothing below it to show through
                EXPECT_EQ(f.width * f.height, kScreenPixels);
            } else {
                // Four passes of stamps, never the whole screen.
                EXPECT_LT(f.width * f.height, kScreenPixels / 4) << "frame " << i;
            }
        }
        EXPECT_TRUE(film.frames.back().canvas == r.screen());
        // Four passes of 55.55 ms are 22.22 hundredths; the last picture is held three seconds.
        EXPECT_EQ(film.total_delay(), rounded_cs(5555 * 120) + 300);
        EXPECT_EQ(film.frames.back().delay, 300);
        const Frame& before_last = film.frames[film.frames.size() - 2];
        EXPECT_EQ(before_last.delay, rounded_cs(5555 * 120) - rounded_cs(5555 * 116));
    }
}

// The delays follow the exact times: each one is the difference of two rounded times, so a long
// film never drifts from its clock.
TEST_F(GifFiles, DelaysAreRoundedTimesWithoutDrift) {
    struct Case {
        const char* name;
        std::int64_t steps_per_frame;  // of 10 us
        int frames;
        std::vector<int> first_delays;
    };
    const Case cases[] = {
        // 5.555, 11.11, 16.665, 22.22, 27.775, 33.33, 38.885, 44.44, 49.995, 55.55 hundredths
        {"55.55 ms a pass, a frame a pass", 5555, 1000, {6, 5, 6, 5, 6, 5, 6, 5, 6, 6}},
        // 16.665, 33.33, 49.995, 66.66
        {"55.55 ms a pass, a frame every 3 passes", 3 * 5555, 400, {17, 16, 17, 17}},
        {"1 ms a pass, a frame every 25 passes", 25 * 100, 400, {3, 2, 3, 2}},
        // 3.7, 7.4, 11.1, 14.8
        {"1 ms a pass, a frame every 37 passes", 37 * 100, 400, {4, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "film.gif";
        {
            GifWriter gif(path.string(), 16, 8);
            for (int k = 0; k < c.frames; ++k)
                gif.add_frame(small_frame(k).data(), steps(k * c.steps_per_frame));
            gif.finish(steps(c.frames * c.steps_per_frame));
        }
        const Film film = read_film(path);
        ASSERT_EQ(film.frames.size(), static_cast<std::size_t>(c.frames));
        for (std::size_t k = 0; k < c.first_delays.size(); ++k)
            EXPECT_EQ(film.frames[k].delay, c.first_delays[k]) << "frame " << k;
        for (int k = 0; k < c.frames; ++k) {
            const int expected = static_cast<int>(rounded_cs((k + 1) * c.steps_per_frame) -
                                                  rounded_cs(k * c.steps_per_frame));
            ASSERT_EQ(film.frames[k].delay, expected) << "frame " << k;
            ASSERT_TRUE(film.frames[k].canvas == small_frame(k)) << "frame " << k;
        }
        EXPECT_EQ(film.total_delay(), rounded_cs(c.frames * c.steps_per_frame));
    }
}

// Players show a delay of 0 or 1 hundredth as a tenth of a second. Frames closer together than
// two hundredths give way to the next one; the film keeps its clock, and every picture shown is
// the latest one given before the next shown picture begins.
TEST_F(GifFiles, FramesShorterThanTwoHundredthsGiveWayToTheNext) {
    struct Case {
        const char* name;
        std::int64_t steps_per_frame;
        int frames;
    };
    const Case cases[] = {
        {"7 ms frames", 700, 300},
        {"1 ms frames", 100, 300},
        {"15 ms frames", 1500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "fast.gif";
        std::vector<std::int64_t> starts;  // hundredths of a second
        {
            GifWriter gif(path.string(), 16, 8);
            for (int k = 0; k < c.frames; ++k) {
                gif.add_frame(small_frame(k).data(), steps(k * c.steps_per_frame));
                starts.push_back(rounded_cs(k * c.steps_per_frame));
            }
            gif.finish(steps(c.frames * c.steps_per_frame));
        }
        const std::int64_t end = rounded_cs(c.frames * c.steps_per_frame);
        const Film film = read_film(path);
        ASSERT_FALSE(film.frames.empty());
        EXPECT_EQ(film.total_delay(), end);
        std::int64_t t = 0;
        for (std::size_t j = 0; j < film.frames.size(); ++j) {
            const Frame& f = film.frames[j];
            EXPECT_GE(f.delay, kGifMinDelay) << "frame " << j;
            const std::int64_t next = t + f.delay;
            // The latest frame given that starts before the next shown frame.
            int latest = 0;
            for (int k = 0; k < c.frames; ++k)
                if (starts[k] < next || (j + 1 == film.frames.size())) latest = k;
            EXPECT_TRUE(f.canvas == small_frame(latest)) << "frame " << j << " at " << t;
            t = next;
        }
    }
}

TEST_F(GifFiles, EachFrameStoresOnlyTheRectangleThatChanged) {
    const fs::path path = dir / "rects.gif";
    Pixels a(kScreenPixels, 3);
    Pixels b = a, c, d;
    b[50 * kScreenWidth + 100] = 9;  // one pixel
    c = b;
    c[10 * kScreenWidth + 600] = 1;  // two apart: their bounding rectangle
    c[400 * kScreenWidth + 20] = 2;
    d = c;
    d[0] = 7;  // the corner
    {
        GifWriter gif(path.string());
        gif.add_frame(a.data(), 0);
        gif.add_frame(b.data(), kTicksPerSecond);
        gif.add_frame(b.data(), 2 * kTicksPerSecond);  // unchanged: b shown longer
        gif.add_frame(c.data(), 3 * kTicksPerSecond);
        gif.add_frame(d.data(), 4 * kTicksPerSecond);
        gif.finish(5 * kTicksPerSecond);
    }
    const Film film = read_film(path);
    ASSERT_EQ(film.frames.size(), 4u);
    struct Expected {
        int left, top, width, height, delay;
    };
    const Expected expected[] = {
        {0, 0, 640, 480, 100}, {100, 50, 1, 1, 200}, {20, 10, 581, 391, 100}, {0, 0, 1, 1, 100}};
    const Pixels* pictures[] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        const Frame& f = film.frames[i];
        EXPECT_EQ(f.left, expected[i].left) << "frame " << i;
        EXPECT_EQ(f.top, expected[i].top) << "frame " << i;
        EXPECT_EQ(f.width, expected[i].width) << "frame " << i;
        EXPECT_EQ(f.height, expected[i].height) << "frame " << i;
        EXPECT_EQ(f.delay, expected[i].delay) << "frame " << i;
        EXPECT_TRUE(f.canvas == *pictures[i]) << "frame " << i;
    }
}

// Inside a frame's rectangle the pixels that did not change may be written as they are or as a
// transparent index that no changed pixel takes; each frame is encoded both ways and the smaller
// kept, with the LZW strings chosen across the two. Frames of every kind play back exactly: sparse
// and dense changes, long runs, all 16 colours changed (no index is free: opaque), and rectangles
// large enough to fill the code table several times.
TEST_F(GifFiles, UnchangedPixelsGoTransparentWhereThatIsSmallerAndEveryFrameStaysExact) {
    const fs::path path = dir / "mixed.gif";
    std::vector<Pixels> shown;
    std::uint32_t seed = 12345;
    const auto random = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    Pixels p(kScreenPixels, 0);
    {
        GifWriter gif(path.string());
        for (int k = 0; k < 40; ++k) {
            const int kind = k % 5;
            const int w = 1 + static_cast<int>(random(640)), h = 1 + static_cast<int>(random(480));
            const int left = static_cast<int>(random(641 - w)),
                      top = static_cast<int>(random(481 - h));
            for (int y = top; y < top + h; ++y)
                for (int x = left; x < left + w; ++x) {
                    std::uint8_t& v = p[static_cast<std::size_t>(y) * kScreenWidth + x];
                    if (kind == 0 && random(50) == 0) v = static_cast<std::uint8_t>(random(4));
                    if (kind == 1 && random(3) == 0) v ^= static_cast<std::uint8_t>(random(16));
                    if (kind == 2) v = static_cast<std::uint8_t>((x / 37 + y / 23) % 3);
                    if (kind == 3) v = static_cast<std::uint8_t>(random(16));  // every colour
                    if (kind == 4 && (x + y) % 97 < 40) v ^= 5;
                }
            shown.push_back(p);
            gif.add_frame(p.data(), k * kTicksPerSecond / 10);
        }
        gif.finish(5 * kTicksPerSecond);
    }
    const Film film = read_film(path);
    ASSERT_EQ(film.frames.size(), shown.size());
    int transparent = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_TRUE(film.frames[i].canvas == shown[i]) << "frame " << i;
        transparent += film.frames[i].transparent;
    }
    EXPECT_GT(transparent, 0);
    EXPECT_EQ(strict_lzw_faults(path), "");

    // Frames of every size from 1 to 300 pixels, each of random pixels over a few colours: the
    // code width grows and the data ends at every position against the table's sizes.
    {
        const fs::path small = dir / "sizes.gif";
        {
            GifWriter gif(small.string(), 300, 1);
            Pixels row(300, 0);
            for (int n = 1; n <= 300; ++n) {
                for (int x = 0; x < n; ++x)
                    row[x] = static_cast<std::uint8_t>((row[x] + 1 + random(3)) % 16);
                gif.add_frame(row.data(), n * kTicksPerSecond / 10);
            }
            gif.finish(40 * kTicksPerSecond);
        }
        EXPECT_EQ(strict_lzw_faults(small), "");
    }

    // A frame that changes two far-apart pixels: its rectangle is nearly all unchanged, and the
    // transparent encoding of it much smaller than the opaque one of the same rectangle.
    Pixels a(kScreenPixels), b;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 7 / 3 % 16);
    b = a;
    b[10 * kScreenWidth + 600] ^= 1;
    b[400 * kScreenWidth + 20] ^= 1;
    std::int64_t sizes[2] = {};
    for (int both = 0; both < 2; ++both) {
        GifWriter gif((dir / "two.gif").string());
        gif.add_frame(a.data(), 0);
        if (both) gif.add_frame(b.data(), kTicksPerSecond);
        gif.finish(2 * kTicksPerSecond);
        sizes[both] = gif.bytes_written();
    }
    const Film two = read_film(dir / "two.gif");
    ASSERT_EQ(two.frames.size(), 2u);
    EXPECT_TRUE(two.frames[1].transparent);
    EXPECT_TRUE(two.frames[1].canvas == b);
    // The 581 x 391 rectangle as it is would cost about as much as the whole first frame.
    EXPECT_LT(sizes[1] - sizes[0], (sizes[0] - 800) / 4);
}

// A picture that comes back before anything was shown, or a hold longer than one GIF delay, is
// carried by one-pixel frames that change nothing.
TEST_F(GifFiles, NoOpFramesCarryWhatOneFrameCannot) {
    const fs::path path = dir / "long.gif";
    const Pixels a = small_frame(1), b = small_frame(2);
    {
        GifWriter gif(path.string(), 16, 8);
        gif.add_frame(a.data(), 0);
        gif.add_frame(b.data(), steps(3000));  // 3 hundredths: stored
        gif.add_frame(b.data(), steps(4000));
        gif.add_frame(a.data(), steps(10000));  // 10: a again ...
        gif.add_frame(b.data(), steps(10500));  // ... but b comes back within one hundredth
        gif.finish(steps(20000) + 700 * kTicksPerSecond);  // 20 hundredths and 700 s more
    }
    const Film film = read_film(path);
    EXPECT_EQ(film.total_delay(), 20 + 70000);
    ASSERT_GE(film.frames.size(), 4u);
    EXPECT_EQ(film.frames[0].delay, 3);
    EXPECT_EQ(film.frames[1].delay, 7);
    EXPECT_TRUE(film.frames[1].canvas == b);
    for (std::size_t i = 2; i < film.frames.size(); ++i) {
        const Frame& f = film.frames[i];
        EXPECT_EQ(f.width * f.height, 1) << "frame " << i;
        EXPECT_TRUE(f.canvas == b) << "frame " << i;
        EXPECT_GE(f.delay, kGifMinDelay) << "frame " << i;
        EXPECT_LE(f.delay, kGifMaxDelay) << "frame " << i;
    }
}

TEST_F(GifFiles, TheFileAppearsWholeOnFinishAndNeverHalfWritten) {
    const fs::path path = dir / "film.gif";
    std::ofstream(path) << "old";
    const Pixels a = small_frame(1), b = small_frame(2);
    {
        GifWriter gif(path.string(), 16, 8);
        gif.add_frame(a.data(), 0);
        gif.add_frame(b.data(), kTicksPerSecond);
        std::stringstream before;
        before << std::ifstream(path).rdbuf();
        EXPECT_EQ(before.str(), "old");
        EXPECT_EQ(files().size(), 2u);  // the target and the temporary file beside it
        gif.finish(2 * kTicksPerSecond);
    }
    EXPECT_EQ(files(), std::vector<std::string>{"film.gif"});
    EXPECT_EQ(read_film(path).frames.size(), 2u);

    // Given up before the end: the old file stays and nothing else is left.
    {
        GifWriter gif(path.string(), 16, 8);
        gif.add_frame(a.data(), 0);
    }
    EXPECT_EQ(files(), std::vector<std::string>{"film.gif"});
    EXPECT_EQ(read_film(path).frames.size(), 2u);
}

TEST_F(GifFiles, FailuresNameTheFileAndLeaveNothing) {
    const std::string missing = (dir / "no-such-folder" / "film.gif").string();
    try {
        GifWriter gif(missing);
        FAIL() << "a writer into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }

    // A full device: the error comes at the latest with finish(), naming the file.
    if (fs::exists("/dev/full")) {
        const Pixels a = small_frame(1);
        try {
            GifWriter gif("/dev/full", 16, 8);
            gif.add_frame(a.data(), 0);
            gif.finish(kTicksPerSecond);
            FAIL() << "a film written to a full device";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
        }
    }

    const Pixels a = small_frame(1);
    GifWriter gif((dir / "film.gif").string(), 16, 8);
    gif.add_frame(a.data(), kTicksPerSecond);
    EXPECT_THROW(gif.add_frame(a.data(), kTicksPerSecond - 1), std::invalid_argument);
    EXPECT_THROW(gif.finish(0), std::invalid_argument);
}

// A recording takes the screen at the host's present moments, at most 50 a second, and a picture
// that came too soon is taken when the gap has passed, as long as the screen still shows it.
TEST_F(GifFiles, ARecordingTakesAtMostFiftyFramesASecondAndMissesNoPictureThatStays) {
    const fs::path path = dir / "recording.gif";
    const Ticks ms = kTicksPerSecond / 1000;
    HeadlessHost host;
    Screen screen;
    screen.open_graphics_screen();
    const auto snapshot = [](const Screen& s) {
        return Pixels(s.pixels(), s.pixels() + kScreenPixels);
    };
    std::vector<Pixels> drawn{snapshot(screen)};
    std::vector<Ticks> drawn_at{0};
    ScreenRecorder recorder(path.string(), screen, host.now());
    host.on_present = [&](Ticks now) { return recorder.present(screen, now); };
    // Ninety pictures a millisecond apart, each followed by a short wait, as passes at a fast
    // tempo are; then one that stays for a second (a panel waiting for a key).
    for (int k = 1; k <= 90; ++k) {
        screen.set_pixel(k, 10, k % 15 + 1);
        screen.touch();
        drawn.push_back(snapshot(screen));
        drawn_at.push_back(host.now());
        host.wait_until(host.now() + ms, false);
    }
    screen.set_pixel(300, 300, 9);
    screen.touch();
    drawn.push_back(snapshot(screen));
    drawn_at.push_back(host.now());
    host.wait_until(host.now() + 1000 * ms, false);
    recorder.stop(screen, host.now());

    const Film film = read_film(path);
    ASSERT_EQ(film.frames.size(), 6u);  // at 0, 20, 40, 60, 80 and 100 ms
    EXPECT_EQ(recorder.frames_taken(), static_cast<int>(film.frames.size()));
    int start = 0;  // hundredths of a second
    for (std::size_t i = 0; i < film.frames.size(); ++i) {
        const Frame& f = film.frames[i];
        EXPECT_GE(f.delay, 2) << "frame " << i;
        // Each frame is a picture that the screen showed at its time: the latest drawn before it
        // (a frame is taken in the wait after a drawing; the next drawing comes at its end).
        std::size_t shown = 0;
        while (shown + 1 < drawn.size() && drawn_at[shown + 1] < start * (kTicksPerSecond / 100))
            ++shown;
        EXPECT_TRUE(f.canvas == drawn[shown]) << "frame " << i << " at " << start << " cs";
        start += f.delay;
    }
    // The last picture was drawn at 90 ms, too soon after the frame of 80 ms to be taken then;
    // the host presents it again in the long wait, and it appears at 100 ms. The film lasts as
    // long as the recording.
    EXPECT_TRUE(film.frames.back().canvas == drawn.back());
    EXPECT_EQ(start - film.frames.back().delay, 10);
    EXPECT_EQ(film.total_delay(), 109);
}

}  // namespace
}  // namespace mustrina
