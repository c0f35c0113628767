// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "run/replay.h"
#include "run/script.h"

using namespace mustrina;

// Each name on the left must parse to the exact bytes on the right. Non-ASCII letters come out in
// code page 437, so "ä" is the single byte 0x84.
TEST(KeyNames, GiveWhatAPcKeyboardGives) {
    struct Case {
        const char* name;
        // A std::string, since extended keys begin with a zero byte that a plain C string would
        // end at. The explicit length 2 in the rows keeps both bytes.
        std::string key;
    };
    // Spellings can share a result: "ext 59" and "F1" both give byte 0 and then 59, which is the
    // character ';'. Ctrl takes a letter in either case, A giving 1 and z giving 26.
    const Case cases[] = {
        {"a", "a"},
        {"A", "A"},
        {"7", "7"},
        {"ä", "\x84"},
        {"ß", "\xE1"},
        {"Esc", "\x1b"},
        {"Enter", "\r"},
        {"Space", " "},
        {"Backspace", "\b"},
        {"Tab", "\t"},
        {"Up", std::string("\0H", 2)},
        {"Down", std::string("\0P", 2)},
        {"F1", std::string("\0;", 2)},
        {"F12", std::string("\0\x86", 2)},
        {"Shift+Tab", std::string("\0\x0f", 2)},
        {"Shift+F1", std::string("\0T", 2)},
        {"Ctrl+A", "\x01"},
        {"Ctrl+z", "\x1a"},
        {"Ctrl+Enter", "\n"},
        {"Alt+F1", std::string("\0h", 2)},
        {"Alt+F9", std::string("\0p", 2)},
        {"Alt+X", std::string("\0-", 2)},
        {"Alt+1", std::string("\0x", 2)},
        {"Shift+m", "M"},
        {"byte 0", std::string(1, '\0')},
        {"byte 255", "\xFF"},
        {"ext 59", std::string("\0;", 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_key_name(c.name), c.key) << c.name;
}

// Near misses of accepted names: F13 is one past F12, 256 one past the largest byte, and "ab" is
// two characters. Shift+7 is refused although Shift+m is accepted.
TEST(KeyNames, RejectWhatNoKeyboardTypes) {
    for (const char* bad : {"Foo", "F13", "byte 256", "ext x", "Alt+ä", "€", "ab", "Shift+7"})
        EXPECT_THROW(parse_key_name(bad), std::invalid_argument) << bad;
}

TEST(Seconds, AreExactTicks) {
    EXPECT_EQ(parse_seconds("1"), kTicksPerSecond);
    EXPECT_EQ(parse_seconds("0.5"), kTicksPerSecond / 2);
    // 9/4 is 2.25. Multiplying first matters, because 9 / 4 alone would be 2 in integers.
    EXPECT_EQ(parse_seconds("2.25"), kTicksPerSecond * 9 / 4);
    EXPECT_EQ(parse_seconds(".01"), kTicksPerSecond / 100);
    EXPECT_EQ(parse_seconds("0.001"), kTicksPerSecond / 1000);
    // The last entry is a well-formed number that still throws, so so small a fraction is refused
    // and not rounded to zero.
    for (const char* bad : {"", "-1", "1.2.3", "abc", "1e3", "0.0000000001"})
        EXPECT_THROW(parse_seconds(bad), std::invalid_argument) << bad;
}

TEST(Script, ParsesEveryCommandAndSkipsCommentsAndBlankLines) {
    const auto cmds = parse_script(
        "# a comment\n"
        "\n"
        "wait 1.5\n"
        "key Alt+F1\n"
        "type ab c\n"
        "shot out.png\r\n"
        "state s.json\n"
        "record  film.gif \n"
        "stop\n"
        "end\n");
    // ASSERT stops the test here on a wrong count; the checks below index up to cmds[7].
    ASSERT_EQ(cmds.size(), 8u);
    EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Wait);
    EXPECT_EQ(cmds[0].duration, kTicksPerSecond * 3 / 2);
    EXPECT_EQ(cmds[0].line, 3);
    EXPECT_EQ(cmds[1].keys, std::vector<KeyString>{std::string("\0h", 2)});
    // One key string per character, with the space inside the argument kept as a key.
    EXPECT_EQ(cmds[2].keys, (std::vector<KeyString>{"a", "b", " ", "c"}));
    EXPECT_EQ(cmds[3].kind, ScriptCommand::Kind::Shot);
    EXPECT_EQ(cmds[3].path, "out.png");
    EXPECT_EQ(cmds[4].kind, ScriptCommand::Kind::State);
    EXPECT_EQ(cmds[5].kind, ScriptCommand::Kind::Record);
    // Both spaces before the name and the one after it are gone, as is the carriage return after
    // out.png above.
    EXPECT_EQ(cmds[5].path, "film.gif");
    EXPECT_EQ(cmds[6].kind, ScriptCommand::Kind::Stop);
    EXPECT_EQ(cmds[7].kind, ScriptCommand::Kind::End);
}

TEST(Script, ABadLineIsReportedWithItsNumber) {
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"wait 1\njump 3\n", 2},
        {"wait\n", 1},
        {"key\n", 1},
        {"key Nope\n", 1},
        {"\n\nshot\n", 3},
        {"type\n", 1},
        {"end now\n", 1},
        {"wait x\n", 1},
        // A recording is one stretch: a file to write, started once and stopped once.
        {"record\n", 1},
        {"wait 1\nstop\n", 2},
        {"record a.gif\nwait 1\nrecord b.gif\nstop\n", 3},
        {"record a.gif\nstop now\n", 2},
        {"record a.gif\nstop\nwait 1\nstop\n", 4},
    };
    for (const auto& c : cases) {
        try {
            parse_script(c.text);
            // Reached only when the text was accepted, so a missing exception fails the row.
            ADD_FAILURE() << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
        }
    }
}

namespace {

// Gives the line that parse_script complains about, or 0 if it accepts the text. Lines count from
// 1, so 0 is free for that.
int rejected_line(const std::string& text) {
    try {
        parse_script(text);
    } catch (const ScriptError& e) {
        return e.line;
    }
    return 0;
}

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

}  // namespace

TEST(Script, BoundsWhatOneScriptMayAskFor) {
    // Waits may add up to exactly the limit and not a tick more: the sum never overflows, and
    // every later shot stays within the clock's reach.
    EXPECT_EQ(rejected_line(repeated("wait 100000000\n", 10) + "shot a.png\n"), 0);
    // Ten waits of 100,000,000 s make exactly 1,000,000,000 s, accepted above. One more
    // millisecond is refused at its own line, 11.
    EXPECT_EQ(rejected_line(repeated("wait 100000000\n", 10) + "wait 0.001\n"), 11);
    EXPECT_EQ(rejected_line(repeated("wait 100000000\n", 85) + "shot a.png\n"), 11);
    EXPECT_EQ(rejected_line(repeated("wait 100000000\n", 400) + "state s.json\n"), 11);
    // One line, and the whole text.
    const std::string longest = "type " + std::string(kMaxScriptLineBytes - 5, 'a');
    // "type " takes 5 bytes, so this line is exactly kMaxScriptLineBytes long without its newline.
    // One more 'a' below is too much.
    EXPECT_EQ(rejected_line("wait 1\n" + longest + "\n"), 0);
    EXPECT_EQ(rejected_line("wait 1\n" + longest + "a\nwait 1\n"), 2);
    EXPECT_EQ(rejected_line("type " + std::string(10'000'000, 'a')), 1);
    const std::string line = "type abc\n";  // 9 bytes
    // The division rounds down, so this many lines fit and the remainder is under 9 bytes. One
    // more line must cross the limit, and it is the one reported.
    const int lines = static_cast<int>(kMaxScriptBytes / line.size());
    EXPECT_EQ(rejected_line(repeated(line, lines)), 0);
    EXPECT_EQ(rejected_line(repeated(line, lines + 1)), lines + 1);
}

TEST(Script, MessagesShowControlBytesEscaped) {
    for (const char* text :
         {"key \x1b]0;title\x07\n", "jump\x1b[2J\n", "wait 1\r5\n", "type \x9b\n"}) {
        try {
            parse_script(text);
            ADD_FAILURE() << text;
        } catch (const ScriptError& e) {
            const std::string what = e.what();
            // The cast matters where char is signed: 0x9b would be negative there and wrongly
            // count as below 0x20.
            EXPECT_TRUE(std::none_of(what.begin(), what.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
            })) << what;
        }
    }
    try {
        parse_script("key \x1b]0;x\n");
    } catch (const ScriptError& e) {
        // The escape byte appears as four printable characters, a backslash and x1b; the rest
        // stays as typed.
        EXPECT_STREQ(e.what(), "line 1: unknown key '\\x1b]0;x'");
    }
}

TEST(Replay, RefusesCommandsWhoseWaitsDoNotFitBeforeSchedulingAny) {
    ScriptCommand wait;
    wait.kind = ScriptCommand::Kind::Wait;
    wait.line = 1;
    wait.duration = kMaxScriptTime;
    ScriptCommand shot;
    shot.kind = ScriptCommand::Kind::Shot;
    shot.line = 2;
    shot.path = "never.raw";
    ScriptCommand more = wait;
    more.line = 3;
    more.duration = 1;
    Replay replay;
    try {
        replay.load({wait, shot, more});
        ADD_FAILURE();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line, 3);
    }
    // Still 0, although the wait and the shot ahead of the bad line were fine: nothing of a
    // refused list is kept.
    EXPECT_EQ(replay.script_end(), 0);
    // A negative wait is refused too, even though it would lower the total.
    more.duration = -1;
    EXPECT_THROW(replay.load({shot, more}), ScriptError);
}
