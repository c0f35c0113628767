// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures' recipes: the tile text's quoting for every byte, the recipe's words as a shell reads
// them, text chunks of a PNG read back wherever they stand, and the recipes of program sessions
// drawing their work area again, however the pattern was reached.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "host/files/gif_files.h"
#include "host/files/image_files.h"
#include "pattern/pattern_setup.h"
#include "pattern/recipe.h"
#include "platform/cp437.h"
#include "platform/numeric.h"
#include "run/build_up.h"
#include "support/harness.h"

using namespace mustrina;
using namespace mustrina::test_support;
namespace fs = std::filesystem;

namespace {

std::string word_after(const std::vector<std::string>& words, const std::string& option) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == option) return words[i + 1];
    ADD_FAILURE() << option << " is missing";
    return {};
}

// The screen that mustrina-render draws for a recipe, read as the tool reads it.
Pixels render_recipe(const std::string& text) {
    std::vector<std::string> words = split_recipe(text);
    words.insert(words.end(), {"--raw", "unused.raw"});
    const RenderRequest request = parse_render_options(words);
    HeadlessHost host;
    Machine machine(host);
    Program program(machine, ProgramOptions{.intro = false});
    program.start_up();
    run_passes(program, set_up_pattern(program, request));
    return snapshot(machine.screen);
}

// The rows 0..last_y of two screens.
int work_area_differences(const Pixels& a, const Pixels& b, int last_y = 383) {
    const std::size_t n = static_cast<std::size_t>(last_y + 1) * kScreenWidth;
    return count_differences(Pixels(a.begin(), a.begin() + n), Pixels(b.begin(), b.begin() + n));
}

// The dialog after Space, one script snippet a field (empty: Enter alone keeps the value).
std::string dialog(const std::vector<std::string>& fields) {
    std::string s = "key Space\nwait 0.1\n";
    for (const std::string& f : fields) s += (f.empty() ? "" : f + "\n") + "key Enter\n";
    return s;
}

std::string typed(const std::string& text) { return "type " + text; }

std::string slurp(const std::string& path) {
    std::stringstream ss;
    ss << std::ifstream(path, std::ios::binary).rdbuf();
    return ss.str();
}

// A PNG file's chunks, each with its length, type, data and CRC.
std::vector<std::string> chunks_of(const std::string& file) {
    std::vector<std::string> chunks;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::size_t length = 0;
        for (int k = 0; k < 4; ++k) length = length << 8 | static_cast<unsigned char>(file[at + k]);
        chunks.push_back(file.substr(at, length + 12));
        at += length + 12;
    }
    return chunks;
}

struct TempDir {
    fs::path path = fs::temp_directory_path() /
                    ("mustrina-recipe-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(TileOption, EveryByteGoesThroughTheRecipeTextAndBack) {
    std::vector<std::string> tiles;
    for (int first = 0; first < 256; first += 12) {
        std::string tile;
        for (int k = 0; k < 12; ++k) tile += static_cast<char>((first + k) % 256);
        tiles.push_back(tile);
    }
    // Bytes that a shell or a reader of words would take for its own.
    tiles.insert(tiles.end(), {"'''", "a b", "\\'\"", "$(x)`;", std::string("\0\0\0", 3),
                               "\x0d\x0a\x09\x0b\x0c", "\xff\xff\x20", "--x 9"});
    for (const std::string& tile : tiles) {
        SCOPED_TRACE(::testing::PrintToString(tile));
        Recipe r;
        r.values.tile_text = tile;
        const std::string text = recipe_text(r);
        // One line of text: UTF-8, no control byte, nothing a PNG text chunk cannot hold.
        ASSERT_TRUE(decode_utf8(text).has_value());
        for (const char c : text) ASSERT_GE(static_cast<unsigned char>(c), 0x20) << text;
        const std::vector<std::string> words = split_recipe(text);
        EXPECT_EQ(tile_from_option(word_after(words, "--tile")), tile);
        std::vector<std::string> args = words;
        args.insert(args.end(), {"--raw", "o.raw"});
        EXPECT_EQ(parse_render_options(args).values.tile_text, tile);
    }
    EXPECT_EQ(tile_option_text(std::string("\0\x01\x14\x8e\xff", 5)), "␀☺¶Ä\u00a0");
    EXPECT_EQ(tile_from_option("x€y"), std::nullopt);
    EXPECT_EQ(tile_from_option("\xff"), std::nullopt);
}

TEST(RecipeWords, AreTheWordsAShellReads) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"--x 9 --tile 'a b'", {"--x", "9", "--tile", "a b"}},
        {"  --tile 'it'\\''s'\t--y\n8 ", {"--tile", "it's", "--y", "8"}},
        {"a'b c'd e\\ f", {"ab cd", "e f"}},
        {"''", {""}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_recipe(c.text), c.words) << c.text;
    for (const char* bad : {"--tile 'abc", "--x 9\\", "'"})
        EXPECT_THROW(split_recipe(bad), std::invalid_argument) << bad;

    // A recipe pasted behind the tool's name in a shell gives the tool the same words.
    Recipe r;
    r.values.tile_text = cp437("it's ä ☺\"$");
    r.mirror = true;
    const std::string text = recipe_text(r);
    std::FILE* sh = ::popen(("printf '%s\\n' " + text).c_str(), "r");
    ASSERT_NE(sh, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, sh)) out += buf;
    ASSERT_EQ(::pclose(sh), 0);
    std::string expected;
    for (const std::string& w : split_recipe(text)) expected += w + "\n";
    EXPECT_EQ(out, expected);
}

TEST(RecipeText, NamesEveryValueExactlyInTheToolsOrder) {
    Recipe r;
    r.values = {9, 9, 14, 1, 11, 22, 18, ""};
    r.passes = 576;
    EXPECT_EQ(recipe_text(r), "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --passes 576");
    r.values.tile_text = cp437("Äbc");
    r.mirror = r.colour_off = true;
    EXPECT_EQ(recipe_text(r),
              "--x 9 --y 9 --h 14 --tile 'Äbc' --a 11 --b 22 --s 18 --mirror --colour-off "
              "--passes 576");
    EXPECT_EQ(recipe_description(r),
              "A MUSTRINA pattern after 576 passes from (0,0): X 9, Y 9, H 14, Farbe I the tile "
              "text \"Äbc\" (code page 437 bytes 142 98 99), Farbe A 11, Ballgr. 22, Segment 18; "
              "mirror on; colour off, so drawn with Farbe A 7 (key F brings back Farbe A 11).");
    // The fractions that the dialog's Farbe I entry gives (".1" .. ".9") come back exactly.
    for (int tenths = 0; tenths <= 150; ++tenths) {
        const float value = static_cast<float>(tenths / 10.0);
        const std::vector<std::string> words = {"--i", exact_number_text(value), "--raw", "o"};
        EXPECT_EQ(parse_render_options(words).values.i, value) << words[1];
    }
    EXPECT_EQ(exact_number_text(0.5f), "0.5");
    EXPECT_EQ(exact_number_text(0.1f), "0.1");
}

TEST(PngText, IsReadBackWhereverItStandsAndTheWriterAddsOnlyItsChunks) {
    TempDir dir;
    const Pixels pixels(kScreenPixels, 3);
    const std::string plain = (dir.path / "plain.png").string();
    const std::string with = (dir.path / "with.png").string();
    write_png(plain, pixels.data(), kScreenWidth, kScreenHeight);
    write_png(with, pixels.data(), kScreenWidth, kScreenHeight,
              {{"Software", "mustrina-test 1", false},
               {"MUSTRINA", "--tile 'Ä☺'", true},
               {"Comment", "caf\xe9 latin-1", false}});
    EXPECT_EQ(read_png_text(plain, "MUSTRINA"), std::nullopt);
    EXPECT_EQ(read_png_text(with, "MUSTRINA"), "--tile 'Ä☺'");
    EXPECT_EQ(read_png_text(with, "Software"), "mustrina-test 1");
    EXPECT_EQ(read_png_text(with, "Comment"), "café latin-1");
    EXPECT_EQ(read_png_text(with, "MUSTRIN"), std::nullopt);

    // Compressed chunks after the image data, as another program may save them.
    const std::string later = (dir.path / "later.png").string();
    {
        std::FILE* f = std::fopen(later.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
        png_init_io(png, f);
        png_set_IHDR(png, info, 4, 2, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_byte row[4] = {0, 1, 2, 3};
        png_write_row(png, row);
        png_write_row(png, row);
        char key1[] = "MUSTRINA", text1[] = "--x 40 --tile '☺☻♥'";
        char key2[] = "Title", text2[] = "z\xfcrich";
        png_text texts[2] = {};
        texts[0].compression = PNG_ITXT_COMPRESSION_zTXt;
        texts[0].key = key1;
        texts[0].text = text1;
        texts[0].itxt_length = sizeof text1 - 1;
        texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        texts[1].key = key2;
        texts[1].text = text2;
        texts[1].text_length = sizeof text2 - 1;
        png_set_text(png, info, texts, 2);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    EXPECT_EQ(read_png_text(later, "MUSTRINA"), "--x 40 --tile '☺☻♥'");
    EXPECT_EQ(read_png_text(later, "Title"), "zürich");

    // Without its texts, the writer's file is byte for byte the bare picture.
    const std::string bare = slurp(plain), full = slurp(with);
    std::vector<std::string> kept;
    for (const std::string& chunk : chunks_of(full))
        if (chunk.substr(4, 4) != "tEXt" && chunk.substr(4, 4) != "iTXt") kept.push_back(chunk);
    EXPECT_EQ(kept, chunks_of(bare));
    EXPECT_EQ(chunks_of(full).size(), kept.size() + 3);

    // What cannot be read says so in one line naming the file.
    std::string damaged = full;
    damaged[damaged.find("--tile") + 3] ^= 1;
    std::ofstream(dir.path / "damaged.png", std::ios::binary) << damaged;
    std::ofstream(dir.path / "short.png", std::ios::binary) << full.substr(0, 80);
    std::ofstream(dir.path / "text.png", std::ios::binary) << "--x 9 --y 9\n";
    for (const char* name : {"damaged.png", "short.png", "text.png", "missing.png"}) {
        const std::string path = (dir.path / name).string();
        try {
            read_png_text(path, "MUSTRINA");
            ADD_FAILURE() << name << " was read";
        } catch (const PngReadError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

// Readers that know only tEXt (Debian's ImageMagick among them) keep a recipe that fits Latin-1;
// iTXt is kept for text beyond it, and both read back as the same UTF-8.
TEST(PngText, IsTextWhereLatin1HoldsItAndInternationalTextOnlyBeyond) {
    const struct {
        const char* text;
        bool itxt;
    } cases[] = {
        {"--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --passes 576", false},
        {"--tile 'Äbc' --passes 3", false},  // Ä is Latin-1
        {"--tile '☺☻♥'", true},              // the PC's symbols
        {"--tile '\u00a0ab'", true},         // the no-break space, which tEXt excludes
        {"--tile '◙ab'", true},              // byte 10's glyph, not a line feed
        {"line\nfeed", false},
    };
    TempDir dir;
    const Pixels pixels(kScreenPixels, 1);
    for (const auto& c : cases) {
        const PngText chunk = text_chunk("MUSTRINA", c.text);
        EXPECT_EQ(chunk.utf8, c.itxt) << c.text;
        const std::string path = (dir.path / "t.png").string();
        write_png(path, pixels.data(), kScreenWidth, kScreenHeight, {chunk});
        const std::vector<std::string> chunks = chunks_of(slurp(path));
        const bool has_itxt = std::any_of(chunks.begin(), chunks.end(), [](const std::string& k) {
            return k.substr(4, 4) == "iTXt";
        });
        EXPECT_EQ(has_itxt, c.itxt) << c.text;
        EXPECT_EQ(read_png_text(path, "MUSTRINA"), c.text);
    }
}

// A GIF carries the recipe of its last frame in a comment, and --from redraws that frame.
TEST(GifRecipe, TheFilmsLastFrameIsDrawnAgainFromItsComment) {
    TempDir dir;
    const std::string gif = (dir.path / "film.gif").string();
    const std::string tile = tile_option_text(std::string("\x01\x02'x"));
    const std::vector<std::string> words = {"--x",      "3",        "--y", "7",     "--tile", tile,
                                            "--mirror", "--passes", "41",  "--gif", gif};
    const RenderRequest request = parse_render_options(words);
    Pixels last;
    {
        HeadlessHost host;
        Machine machine(host);
        Program program(machine, ProgramOptions{.intro = false});
        program.start_up();
        GifWriter writer(gif);
        record_build_up(program, set_up_pattern(program, request), 10, 5555, writer);
        last = snapshot(machine.screen);
    }
    const std::vector<std::string> comments = read_gif_comments(gif);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].rfind("MUSTRINA --x 3 --y 7 --h 0 --tile ", 0), 0u) << comments[0];
    const auto text = read_recipe_file(gif);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(render_recipe(*text), last);
    EXPECT_EQ(recipe_in_gif_comments({"MUSTRINA --x 1", "other", "MUSTRINA --x 2", "x"}), "--x 2");
    EXPECT_EQ(recipe_in_gif_comments({"MUSTRINAS --x 1", "made with something"}), std::nullopt);

    // A film cut short is named, not taken for one without a recipe.
    const std::string whole = slurp(gif);
    const std::string cut = (dir.path / "cut.gif").string();
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    EXPECT_THROW(read_recipe_file(cut), std::runtime_error);
}

// The window program takes the pattern's options as the render tool does, and nothing else.
TEST(WindowOptions, TakeThePatternAsTheRenderToolDoesAndNoOutputs) {
    const auto recipe = [](const std::string&) -> std::optional<std::string> {
        return "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --passes 576";
    };
    EXPECT_FALSE(parse_window_options({}, recipe).pattern);
    EXPECT_TRUE(parse_window_options({"--help"}, recipe).help);
    EXPECT_TRUE(parse_window_options({"--version"}, recipe).version);
    const WindowRequest w =
        parse_window_options({"--from", "a.png", "--x", "3", "--mirror"}, recipe);
    EXPECT_TRUE(w.pattern);
    EXPECT_EQ(w.values.values.x, 3);
    EXPECT_EQ(w.values.values.y, 9);
    EXPECT_EQ(w.values.values.b, 22);
    EXPECT_TRUE(w.values.mirror);
    const WindowRequest t = parse_window_options({"--tile", "☺☻♥", "--colour-off"}, recipe);
    EXPECT_EQ(t.values.values.tile_text, "\x01\x02\x03");
    EXPECT_TRUE(t.values.colour_off);
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--png", "x.png"},
                                               {"--passes", "3"},
                                               {"--cycle"},
                                               {"--x", "41"},
                                               {"--gif", "a.gif"},
                                               {"picture.png"}}) {
        EXPECT_THROW(parse_window_options(bad, recipe), RenderUsageError) << bad[0];
    }
}

// However a pattern was reached, its recipe draws the work area again: probes at many moments
// of a session compare the screen with what the tool draws from the recipe of that moment.
TEST(SessionRecipe, DrawsTheWorkAreaAgainHoweverThePatternWasReached) {
    const std::string readme = dialog(
        {typed("9"), typed("9"), typed("14"), typed("1"), typed("11"), typed("22"), typed("18")});
    const struct {
        const char* name;
        std::string script;
        bool in_delays_only;  // the error panel stands over the work area at other moments
        int last_y;           // the menu switch keeps rows 382-383 with its strip
    } sessions[] = {
        {"the dialog", readme + "wait 4\n", false, 383},
        {"dialog, mirror, clear, colour and tempo keys",
         readme + "wait 1\nkey S\nwait 0.7\nkey Backspace\nwait 0.9\nkey F\nwait 0.6\n"
                  "key Down\nwait 0.3\nkey Up\nwait 0.3\nkey Up\nwait 0.5\nkey F\nwait 1.1\n"
                  "key S\nwait 0.8\n",
         false, 383},
        {"colours entered while the colour is off",
         "wait 0.3\nkey F\nwait 0.3\n" + dialog({"", "", "", typed("5"), typed("3"), "", ""}) +
             "wait 1\n",
         false, 383},
        {"a tile text while the colour is off, then on",
         "wait 0.3\nkey F\nwait 0.3\n" +
             dialog({typed("3"), "", "", typed("Äö§☺"), "", typed("15"), typed("15")}) +
             "wait 1\nkey F\nwait 1\n",
         false, 383},
        {"tile texts whose bytes home the cursor and clear the text window",
         dialog({"", "", "", "type ab\nkey Ctrl+K\ntype cd", "", "", typed("11")}) + "wait 1\n" +
             dialog({"", "", "", "type a\nkey Ctrl+L\ntype xy", "", "", ""}) + "wait 1\n",
         false, 383},
        {"Farbe I .5 from the dialog", dialog({"", "", "", typed(".5"), "", "", ""}) + "wait 1\n",
         false, 383},
        {"Ballgr. below Segment with the mirror on: stamps dropped by error 5",
         dialog({typed("3"), typed("5"), "", "", "", typed("10"), ""}) +
             "wait 0.5\nkey S\nwait 6\n",
         true, 383},
        {"the click on, probed inside the clicks",
         "key K\nwait 0.3\n" + dialog({typed("40"), typed("40"), "", "", "", "", ""}) + "wait 3\n",
         false, 383},
        {"the menu hidden and shown",
         "wait 0.5\nkey M\nwait 1\nkey Space\nwait 0.6\nkey M\nwait 1\n", false, 381},
    };
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.name);
        ProgramRun run;
        int probes = 0, compared = 0, failed = 0;
        const Ticks step = seconds(0.0173);  // not in step with the passes
        for (Ticks t = step; t < seconds(12); t += step)
            run.replay.at(t, [&, t, last_y = s.last_y, delays = s.in_delays_only] {
                ++probes;
                if (delays && run.replay.host.waiting() != HeadlessHost::Waiting::Delay) return;
                const auto recipe = drawn_recipe(run.state());
                ASSERT_TRUE(recipe.has_value());
                ++compared;
                const int differ = work_area_differences(
                    snapshot(run.screen()), render_recipe(recipe_text(*recipe)), last_y);
                if (differ && failed++ < 3)
                    ADD_FAILURE() << differ << " pixels differ at " << seconds_from_ticks(t)
                                  << " s with " << recipe_text(*recipe);
            });
        run.replay.load(s.script);
        run.replay.run();
        EXPECT_GT(compared, 20) << "of " << probes;
        EXPECT_GT(run.state().drawn.values.x, 0);
    }
}

// While a panel or the dialog is open, the recipe is that of the pattern standing still under it.
TEST(SessionRecipe, IsThePatternUnderThePanelsAndTheDialog) {
    ProgramRun run;
    std::vector<std::string> texts;
    const auto probe = [&] { texts.push_back(recipe_text(*drawn_recipe(run.state()))); };
    // Before F1; in the help panel; before Space; after the dialog's first three fields.
    for (const double t : {1.0, 2.0, 4.0, 5.0}) run.replay.at(seconds(t), probe);
    run.replay.load(
        "wait 1\nkey F1\nwait 2\nkey Esc\nwait 1\nkey Space\nwait 0.5\n"
        "type 9\nkey Enter\ntype 9\nkey Enter\ntype 14\nkey Enter\nwait 1\n"
        "type 1\nkey Enter\ntype 11\nkey Enter\nkey Enter\ntype 18\nkey Enter\nwait 0.5\n");
    run.replay.run();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[2], texts[3]);
    EXPECT_NE(texts[3].find("--x 8 --y 8 --h 0"), std::string::npos) << texts[3];
    EXPECT_EQ(recipe_text(*drawn_recipe(run.state())).substr(0, 52),
              "--x 9 --y 9 --h 14 --i 1 --a 11 --b 22 --s 18 --pass");
}
