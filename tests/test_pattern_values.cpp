// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The one table of the pattern's values against the three doors that take them: the dialog
// clamps to each range, the render tool's options and the web address refuse what lies outside
// it; and every value the dialog can make is written by the address and the recipe so that it
// reads back the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "host/headless/headless_host.h"
#include "panels/parameter_entry.h"
#include "panels/pattern_values.h"
#include "pattern/pattern_setup.h"
#include "pattern/web_address.h"
#include "platform/numeric.h"

namespace mustrina {
namespace {

std::string whole(float v) { return std::to_string(static_cast<int>(v)); }

struct DialogRun {
    PatternValues values;
    int beeps = 0;
};

// The dialog from the start values with `entry` typed into the field `name` and Enter alone in
// every other field.
DialogRun run_dialog(std::string_view name, const std::vector<KeyString>& entry) {
    HeadlessHost host;
    DialogRun run;
    host.on_tone = [&](const TonePart& p) { run.beeps += p.frequency == 800 && p.periods > 100; };
    Machine m(host);
    m.screen.open_graphics_screen();
    for (const PatternValueRange& range : kPatternValueRanges) {
        if (range.name == name)
            for (const KeyString& key : entry) host.type_key(key);
        host.type_key("\r");
    }
    run.values = enter_parameters(m, PatternValues{});
    return run;
}

DialogRun run_dialog(std::string_view name, const std::string& typed) {
    std::vector<KeyString> keys;
    for (const char c : typed) keys.emplace_back(1, c);
    return run_dialog(name, keys);
}

TEST(PatternValueTable, HoldsTheDialogsRangesAndTheTempos) {
    struct Expected {
        const char* name;
        float lo, hi;
    };
    const Expected expected[] = {{"x", 1, 40}, {"y", 1, 40}, {"h", 0, 20}, {"i", 0, 15},
                                 {"a", 1, 15}, {"b", 5, 22}, {"s", 1, 22}};
    ASSERT_EQ(std::size(expected), kPatternValueRanges.size());
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(kPatternValueRanges[k].name, expected[k].name);
        EXPECT_EQ(kPatternValueRanges[k].lo, expected[k].lo) << expected[k].name;
        EXPECT_EQ(kPatternValueRanges[k].hi, expected[k].hi) << expected[k].name;
    }
    EXPECT_EQ(kTempoMin, 2);
    EXPECT_EQ(kTempoMax, 6666);
    EXPECT_EQ(kTempoStart, 5555);
    EXPECT_EQ(PatternValues{}, (PatternValues{8, 8, 0, 4, 14, 22, 22, ""}));
}

TEST(PatternValueTable, TheDialogClampsToEachRange) {
    for (const PatternValueRange& range : kPatternValueRanges) {
        SCOPED_TRACE(std::string(range.name));
        const int expected_beeps = range.beeps ? 1 : 0;
        for (const float inside : {range.lo, range.hi}) {
            const DialogRun run = run_dialog(range.name, whole(inside));
            EXPECT_EQ(run.values.*range.field, inside);
            EXPECT_EQ(run.beeps, 0);
        }
        // Two digits at most: 99 stands for any number above the range.
        const DialogRun above = run_dialog(range.name, whole(range.hi + 1));
        EXPECT_EQ(above.values.*range.field, range.hi);
        EXPECT_EQ(above.beeps, expected_beeps);
        if (range.lo >= 1) {
            const DialogRun below = run_dialog(range.name, whole(range.lo - 1));
            EXPECT_EQ(below.values.*range.field, range.lo);
            EXPECT_EQ(below.beeps, expected_beeps);
        }
    }
    // Farbe I's sign is typed too; it is clamped as silently.
    EXPECT_EQ(run_dialog("i", "-3").values.i, 0);
}

TEST(PatternValueTable, TheOptionsAndTheAddressTakeEachRangeAndNothingOutside) {
    for (const PatternValueRange& range : kPatternValueRanges) {
        const std::string option = "--" + std::string(range.name);
        const std::string accepts = "it accepts " + range_text(range);
        SCOPED_TRACE(option);
        for (const float inside : {range.lo, range.hi}) {
            const std::vector<std::string> args = {option, whole(inside), "--raw", "o"};
            EXPECT_EQ(parse_render_options(args).values.*range.field, inside);
            const PatternAddress p =
                read_pattern_address(std::string(range.name) + "=" + whole(inside));
            EXPECT_TRUE(p.ignored.empty());
            EXPECT_FALSE(p.empty());
        }
        std::vector<float> outside = {range.hi + 1};
        if (range.lo >= 1) outside.push_back(range.lo - 1);
        for (const float v : outside) {
            try {
                parse_render_options({option, whole(v), "--raw", "o"});
                ADD_FAILURE() << option << " " << v << " was taken";
            } catch (const RenderUsageError& e) {
                EXPECT_NE(std::string(e.what()).find(accepts), std::string::npos) << e.what();
            }
            const PatternAddress p = read_pattern_address(std::string(range.name) + "=" + whole(v));
            ASSERT_EQ(p.ignored.size(), 1u);
            EXPECT_NE(p.ignored[0].find(range_text(range)), std::string::npos) << p.ignored[0];
            EXPECT_TRUE(p.empty());
        }
    }
    for (const float tempo : {kTempoMin, kTempoMax}) {
        const std::vector<std::string> args = {"--tempo", whole(tempo), "--gif", "o"};
        EXPECT_EQ(parse_render_options(args).tempo, tempo);
    }
    for (const float tempo : {kTempoMin - 1, kTempoMax + 1})
        EXPECT_THROW(parse_render_options({"--tempo", whole(tempo), "--gif", "o"}),
                     RenderUsageError);
}

// Every entry of one or two keys that Farbe I can be given, as far as reading a number goes:
// digits, a point, signs, a blank, a letter and an extended key.
std::vector<std::vector<KeyString>> fill_entries() {
    std::vector<KeyString> keys;
    for (const char c : std::string("0123456789.+- x")) keys.emplace_back(1, c);
    std::vector<std::vector<KeyString>> entries;
    for (const KeyString& k : keys) entries.push_back({k});
    for (const KeyString& k1 : keys)
        for (const KeyString& k2 : keys) entries.push_back({k1, k2});
    entries.push_back({extended_key(72)});
    return entries;
}

TEST(PatternValueTable, EveryValueTheDialogMakesIsWrittenSoThatItReadsBack) {
    HeadlessHost host;
    Machine machine(host);
    Program program(machine, ProgramOptions{.intro = false});
    program.start_up();
    auto round_trip = [&](const PatternValues& values) {
        program.start_up();
        start_pattern(program, {.values = values});
        const std::string address = pattern_address(program.state());
        const PatternAddress read = read_pattern_address(address);
        EXPECT_TRUE(read.ignored.empty()) << address;
        EXPECT_EQ(pattern_setup(program, read).values, values) << address;
        // The recipe's option too.
        const std::vector<std::string> args = {"--i", exact_number_text(values.i), "--raw", "o"};
        EXPECT_EQ(parse_render_options(args).values.i, values.i) << args[1];
    };
    std::vector<float> fills;
    for (const std::vector<KeyString>& entry : fill_entries()) {
        const float i = run_dialog("i", entry).values.i;
        if (std::find(fills.begin(), fills.end(), i) == fills.end()) fills.push_back(i);
    }
    // The fractions .1 to .9 (and "1." and the like), and every whole number of the range.
    EXPECT_EQ(fills.size(), 16u + 9u);
    for (const float i : fills) {
        PatternValues v;
        v.i = i;
        round_trip(v);
    }
    for (const PatternValueRange& range : kPatternValueRanges) {
        if (!range.whole) continue;
        for (float value = range.lo; value <= range.hi; ++value) {
            PatternValues v;
            v.*range.field = run_dialog(range.name, whole(value)).values.*range.field;
            round_trip(v);
        }
    }
    PatternValues v;
    v.i = 0.6f;
    program.start_up();
    start_pattern(program, {.values = v});
    EXPECT_EQ(pattern_address(program.state()), "x=8&y=8&h=0&i=0.6&a=14&b=22&s=22");
}

}  // namespace
}  // namespace mustrina
