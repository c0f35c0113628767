// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The web edition's plain C++ parts, without a browser: the page's key events as PC key strings
// (the same codes as the window's keyboard gives) and the pattern in the page's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/web/web_keys.h"
#include "pattern/web_address.h"

using namespace mustrina;

namespace {

KeyString ext(int scan) { return extended_key(scan); }
// The count of 1 gives a string of one character whatever the code, so even 0 would not come out
// as an empty string. Codes above 127, such as 0x84, keep their bit pattern in a char.
KeyString byte(int b) { return KeyString(1, static_cast<char>(b)); }

// Modifiers left out of a braced list keep their defaults, so each constant names just the keys
// held down.
constexpr WebKeyModifiers kNone{};
constexpr WebKeyModifiers kShift{.shift = true};
constexpr WebKeyModifiers kCtrl{.ctrl = true};
constexpr WebKeyModifiers kAlt{.alt = true};
constexpr WebKeyModifiers kAltGr{.altgr = true};
// AltGr as some systems report it: Ctrl and Alt together, with the AltGraph state.
constexpr WebKeyModifiers kCtrlAltGr{.ctrl = true, .alt = true, .altgr = true};

// One key-down as the browser describes it: code names the physical key, key is what the layout
// makes of it, either a character or a key name. The two differ on purpose in some rows, such as
// KeyY with "z" on a German layout.
struct KeyCase {
    const char* what;
    const char* code;
    const char* key;
    WebKeyModifiers mods;
    // Empty where the key-down gives the program no character; the press itself is still expected
    // to count.
    KeyString expected;
};

// Ctrl with a letter goes by the layout's letter: "z" on KeyY gives 26, the place of Z in the
// alphabet. Alt with a letter gives an extended key instead, 30 for KeyA. The keypad rows need
// both fields: Numpad7 is the digit when key is "7" and extended key 71 when key is "Home". Every
// row must be a press without a page shortcut, since the loop below checks that for the whole
// table.
const KeyCase kKeyCases[] = {
    {"a letter", "KeyA", "a", kNone, "a"},
    {"Shift and a letter", "KeyA", "A", kShift, "A"},
    {"a German umlaut", "Quote", "ä", kNone, byte(0x84)},
    {"a capital umlaut", "Quote", "Ä", kShift, byte(0x8E)},
    {"sharp s", "Minus", "ß", kNone, byte(0xE1)},
    {"AltGr on a German keyboard", "KeyQ", "@", kAltGr, "@"},
    {"AltGr reported as Ctrl+Alt", "Digit2", "²", kCtrlAltGr, byte(0xFD)},
    {"a character code page 437 lacks", "KeyE", "€", kAltGr, ""},
    {"a dead key", "Equal", "Dead", kNone, ""},
    {"Space", "Space", " ", kNone, " "},
    {"Ctrl+Space", "Space", " ", kCtrl, " "},
    {"Ctrl and a letter", "KeyA", "a", kCtrl, byte(1)},
    {"Ctrl and the layout's letter (German Z)", "KeyY", "z", kCtrl, byte(26)},
    {"Ctrl+[", "BracketLeft", "[", kCtrl, byte(27)},
    {"Ctrl+2", "Digit2", "2", kCtrl, ext(3)},
    {"Alt and a letter", "KeyA", "a", kAlt, ext(30)},
    {"Alt+1", "Digit1", "1", kAlt, ext(120)},
    {"Alt+0", "Digit0", "0", kAlt, ext(129)},
    {"Alt+-", "Minus", "-", kAlt, ext(130)},
    {"Alt+,", "Comma", ",", kAlt, ext(51)},
    {"Escape", "Escape", "Escape", kNone, byte(27)},
    {"Enter", "Enter", "Enter", kNone, byte(13)},
    {"Ctrl+Enter", "Enter", "Enter", kCtrl, byte(10)},
    {"Backspace", "Backspace", "Backspace", kNone, byte(8)},
    {"Ctrl+Backspace", "Backspace", "Backspace", kCtrl, byte(127)},
    {"Tab", "Tab", "Tab", kNone, byte(9)},
    {"Shift+Tab", "Tab", "Tab", kShift, ext(15)},
    {"cursor up", "ArrowUp", "ArrowUp", kNone, ext(72)},
    {"cursor down", "ArrowDown", "ArrowDown", kNone, ext(80)},
    {"Ctrl+cursor left", "ArrowLeft", "ArrowLeft", kCtrl, ext(115)},
    {"F1", "F1", "F1", kNone, ext(59)},
    {"Shift+F1", "F1", "F1", kShift, ext(84)},
    {"Ctrl+F1", "F1", "F1", kCtrl, ext(94)},
    {"Alt+F1", "F1", "F1", kAlt, ext(104)},
    {"F11", "F11", "F11", kNone, ext(133)},
    {"F12", "F12", "F12", kNone, ext(134)},
    {"Delete", "Delete", "Delete", kNone, ext(83)},
    {"keypad digit with NumLock", "Numpad7", "7", kNone, "7"},
    {"keypad digit without NumLock", "Numpad7", "Home", kNone, ext(71)},
    {"Ctrl and a keypad digit", "Numpad7", "7", kCtrl, ext(119)},
    {"keypad 5 without NumLock", "Numpad5", "Clear", kNone, ""},
    {"keypad decimal sign of a German layout", "NumpadDecimal", ",", kNone, ","},
    {"keypad +", "NumpadAdd", "+", kNone, "+"},
    {"keypad Enter", "NumpadEnter", "Enter", kNone, byte(13)},
};

TEST(WebKeys, KeyDownsGiveThePcKeys) {
    for (const KeyCase& c : kKeyCases) {
        // A new translator for each row, because it remembers Alt keys and half-typed codes
        // between calls.
        WebKeyTranslator t;
        const WebKeyResult r = t.key_down(c.code, c.key, c.mods, false);
        EXPECT_EQ(r.key, c.expected) << c.what;
        // Holds for the rows with an empty key too: a dead key or a euro sign is a press without a
        // character.
        EXPECT_TRUE(r.press) << c.what;
        EXPECT_EQ(r.shortcut, WebKeyResult::Shortcut::None) << c.what;
    }
}

TEST(WebKeys, ModifiersPressWithoutAKeyAndDoNotRepeat) {
    WebKeyTranslator t;
    for (const char* code : {"ShiftLeft", "ControlRight", "AltLeft", "CapsLock"}) {
        // The key name stays "Shift" for all four codes, so the code is the one thing that varies
        // here. The last argument tells a repeat of a held key from a first key-down.
        EXPECT_TRUE(t.key_down(code, "Shift", kNone, false).press) << code;
        EXPECT_EQ(t.key_down(code, "Shift", kNone, false).key, "") << code;
        EXPECT_FALSE(t.key_down(code, "Shift", kNone, true).press) << code;
    }
    EXPECT_TRUE(t.key_down("AltRight", "AltGraph", kAltGr, false).press);
}

TEST(WebKeys, ThePagesOwnKeysNeverReachTheProgram) {
    WebKeyTranslator t;
    // Alt+Enter would otherwise be a key for the program. The page takes it whole: no press and no
    // key string, just the shortcut.
    WebKeyResult r = t.key_down("Enter", "Enter", kAlt, false);
    EXPECT_EQ(r.shortcut, WebKeyResult::Shortcut::ToggleFullscreen);
    EXPECT_FALSE(r.press);
    EXPECT_EQ(r.key, "");
    r = t.key_down("PrintScreen", "PrintScreen", kNone, false);
    EXPECT_EQ(r.shortcut, WebKeyResult::Shortcut::Screenshot);
    EXPECT_EQ(r.key, "");
    // Held down, they act once.
    EXPECT_EQ(t.key_down("PrintScreen", "PrintScreen", kNone, true).shortcut,
              WebKeyResult::Shortcut::None);
}

TEST(WebKeys, AltAndTheKeypadComposeACharacterCode) {
    WebKeyTranslator t;
    t.key_down("AltLeft", "Alt", kAlt, false);
    // The key argument is "1" for all three digits, so the code can only be built from the
    // physical keys: 1, then 13, then 130.
    for (const char* digit : {"Numpad1", "Numpad3", "Numpad0"})
        EXPECT_EQ(t.key_down(digit, "1", kAlt, false).key, "") << digit;
    // The character comes out when the left Alt is released, not with the last digit.
    EXPECT_EQ(t.key_up("AltLeft"), byte(130));
    // Codes count modulo 256; code 0 gives nothing; only the left Alt finishes a code.
    t.key_down("AltLeft", "Alt", kAlt, false);
    for (const char* digit : {"Numpad3", "Numpad2", "Numpad1"}) t.key_down(digit, "3", kAlt, false);
    // Releasing the right Alt must also leave the code pending, or the next line would have
    // nothing to deliver.
    EXPECT_EQ(t.key_up("AltRight"), "");
    // 321 - 256 = 65, the letter A.
    EXPECT_EQ(t.key_up("AltLeft"), byte(321 % 256));
    t.key_down("AltLeft", "Alt", kAlt, false);
    t.key_down("Numpad0", "0", kAlt, false);
    EXPECT_EQ(t.key_up("AltLeft"), "");
    // A lost focus drops a code half typed.
    t.key_down("AltLeft", "Alt", kAlt, false);
    t.key_down("Numpad6", "6", kAlt, false);
    // Without this call the release below would give byte 6. The browser may not report a key-up
    // that happens while the page is out of focus, so a pending code cannot be left waiting for
    // it.
    t.focus_lost();
    EXPECT_EQ(t.key_up("AltLeft"), "");
}

TEST(WebKeys, TheRightAltAloneIsAltGr) {
    // A layout without AltGraph whose right Alt the browser reports as Alt: not the PC's Alt.
    WebKeyTranslator t;
    // The modifiers are the same kAlt that a left Alt gives. Only the earlier key-down of AltRight
    // tells the two apart, so the translator has to keep track of it.
    t.key_down("AltRight", "Alt", kAlt, false);
    EXPECT_EQ(t.key_down("KeyA", "a", kAlt, false).key, "a");
    // The release has to end the AltGr state, or the left Alt below would still give a plain "a"
    // instead of extended key 30.
    t.key_up("AltRight");
    t.key_down("AltLeft", "Alt", kAlt, false);
    EXPECT_EQ(t.key_down("KeyA", "a", kAlt, false).key, ext(30));
}

// --- The address.

TEST(WebAddress, ReadsEachValueAndIgnoresEachBadOne) {
    const PatternAddress p =
        read_pattern_address("x=9&y=40&h=0&i=1&a=11&b=22&s=18&mirror=1&colour=0");
    EXPECT_TRUE(p.ignored.empty());
    EXPECT_EQ(*p.x, 9);
    EXPECT_EQ(*p.y, 40);
    EXPECT_EQ(*p.h, 0);
    EXPECT_EQ(*p.i, 1);
    EXPECT_EQ(*p.a, 11);
    EXPECT_EQ(*p.b, 22);
    EXPECT_EQ(*p.s, 18);
    EXPECT_TRUE(*p.mirror);
    EXPECT_FALSE(*p.colour);

    // Most numbers here lie just outside a limit: x runs from 1 to 40, a from 1 to 15, b from 5 to
    // 22, s from 1 to 22. The tile texts fail for being too short (two characters), too long
    // (thirteen), holding a character that code page 437 lacks (the euro sign), or having a broken
    // percent escape.
    for (const char* bad : {"x=0",
                            "x=41",
                            "y=-1",
                            "y=+5",
                            "h=21",
                            "a=0",
                            "a=16",
                            "b=4",
                            "b=23",
                            "s=0",
                            "s=23",
                            "x=1.5",
                            "x=",
                            "x",
                            "i=16",
                            "i=-1",
                            "i=1..5",
                            "i=.",
                            "tile=ab",
                            "tile=%E2%82%AC%41%42",
                            "tile=1234567890123",
                            "tile=%4",
                            "tile=%zz1",
                            "mirror=2",
                            "colour=on",
                            "zoom=2"}) {
        const PatternAddress q = read_pattern_address(bad);
        EXPECT_TRUE(q.empty()) << bad;
        ASSERT_EQ(q.ignored.size(), 1u) << bad;
        // The entry may say more than the fragment, but must quote it as it was written, escapes
        // included.
        EXPECT_NE(q.ignored[0].find(bad), std::string::npos) << q.ignored[0];
    }
    // The good ones still count beside the bad ones.
    const PatternAddress mixed = read_pattern_address("x=55&&y=7&b=abc&i=.5&tile=Ab%20%C3%A4");
    // The two are x=55 and b=abc. The empty piece between the two ampersands is not counted as a
    // bad value.
    EXPECT_EQ(mixed.ignored.size(), 2u);
    EXPECT_FALSE(mixed.x);
    EXPECT_EQ(*mixed.y, 7);
    EXPECT_EQ(*mixed.i, 0.5f);
    // %C3%A4 is the UTF-8 form of ä, which is the single byte 0x84 in code page 437, so the tile
    // has four characters.
    EXPECT_EQ(*mixed.tile, std::string("Ab \x84"));
}

TEST(WebAddress, WritesTheStateAndReadsItBack) {
    HeadlessHost host;
    Machine machine(host);
    Program program(machine, ProgramOptions{.intro = false});
    program.start_up();
    // This reference is read after each later start, so start_up and start_pattern must change the
    // state in place.
    ProgramState& st = program.state();
    // These values also fill in whatever a fragment below leaves out. The mirror and the colour
    // switch are written only when they differ from the start: mirror=1 or colour=0.
    EXPECT_EQ(pattern_address(st), "x=8&y=8&h=0&i=4&a=14&b=22&s=22");

    struct Case {
        const char* fragment;
        const char* written;
    };
    const Case cases[] = {
        {"x=9&y=9&h=14&i=1&a=11&b=22&s=18", "x=9&y=9&h=14&i=1&a=11&b=22&s=18"},
        // The colour switch off keeps the colours of the dialog in the address.
        {"i=3&a=5&colour=0", "x=8&y=8&h=0&i=3&a=5&b=22&s=22&colour=0"},
        // A tile text of every kind of byte: a face, a blank, byte 0 (an extended key typed into
        // the dialog), an umlaut, byte 255.
        {"tile=%E2%98%BA%20%00%C3%A4%C2%A0&mirror=1",
         "x=8&y=8&h=0&tile=%E2%98%BA%20%00%C3%A4%C2%A0&a=14&b=22&s=22&mirror=1"},
        {"i=0.5&s=3&b=5", "x=8&y=8&h=0&i=0.5&a=14&b=5&s=3"},
    };
    for (const Case& c : cases) {
        // Back to the starting values, so that nothing of the previous case shows through where a
        // fragment is silent.
        program.start_up();
        start_pattern(program, pattern_setup(program, read_pattern_address(c.fragment)));
        EXPECT_EQ(pattern_address(st), c.written) << c.fragment;
        // What is written reads back to the same values.
        const std::string written = pattern_address(st);
        // The reset makes the second reading depend on the written address alone.
        program.start_up();
        start_pattern(program, pattern_setup(program, read_pattern_address(written)));
        EXPECT_EQ(pattern_address(st), c.written) << c.fragment;
    }
    program.start_up();
    start_pattern(program, pattern_setup(program, read_pattern_address("i=3&a=5&colour=0")));
    // With the switch off the pattern draws in 0 and 7, while the colours from the address wait in
    // the saved fields. The address is written from 3 and 5, not from the colours in use.
    EXPECT_EQ(st.colour_i, 0);
    EXPECT_EQ(st.colour_a, 7);
    EXPECT_EQ(st.saved_i, 3);
    EXPECT_EQ(st.saved_a, 5);
    EXPECT_EQ(st.colour_off, 1);
}

TEST(WebAddress, ExplorerValuesAreCorrectedAsTheDialogCorrectsThem) {
    struct Case {
        const char* fragment;
        const char* written;  // as the pattern to start writes it
    };
    // The first row shows that the order matters: b=4 is raised to 5 first, and s=9 then comes
    // down to that corrected 5. In the tile rows, "12" has two characters and so replaces i=4,
    // while an empty tile leaves i as it is.
    const Case cases[] = {
        {"x=55&y=0&h=21&i=3&a=0&b=4&s=9", "x=40&y=1&h=20&i=3&a=1&b=5&s=5"},
        {"x=-3&y=40&h=0&i=99&a=16&b=10&s=0", "x=1&y=40&h=0&i=15&a=15&b=10&s=1"},
        // Segment above Ballgr. comes down to it; above 22 to 22 first.
        {"x=1&y=1&h=0&i=0&a=1&b=22&s=30", "x=1&y=1&h=0&i=0&a=1&b=22&s=22"},
        // A tile text is cut to 12 characters; one of one or two characters is Farbe I.
        {"x=1&y=1&h=0&tile=abcdefghijklmn&a=1&b=22&s=3",
         "x=1&y=1&h=0&tile=abcdefghijkl&a=1&b=22&s=3"},
        {"x=1&y=1&h=0&i=4&tile=12&a=1&b=22&s=3", "x=1&y=1&h=0&i=12&a=1&b=22&s=3"},
        {"x=1&y=1&h=0&i=4&tile=&a=1&b=22&s=3&mirror=1&colour=0",
         "x=1&y=1&h=0&i=4&a=1&b=22&s=3&mirror=1&colour=0"},
    };
    HeadlessHost host;
    Machine machine(host);
    Program program(machine, ProgramOptions{.intro = false});
    // One start is enough for all cases, since the loop only works out setups and never starts a
    // pattern.
    program.start_up();
    for (const Case& c : cases) {
        const PatternAddress p = read_explorer_values(c.fragment);
        // A corrected value is not an ignored one. Only text that is no number at all, like x=ab
        // below, is reported.
        EXPECT_TRUE(p.ignored.empty()) << c.fragment;
        EXPECT_EQ(pattern_address(pattern_setup(program, p)), c.written) << c.fragment;
    }
    EXPECT_EQ(read_explorer_values("x=ab&y=3").ignored.size(), 1u);
}

TEST(WebAddress, APatternStartedBetweenPassesEqualsOneStartedAfterStartUp) {
    // A running program with a tile text, the mirror and the colour switch off...
    HeadlessHost host;
    Machine machine(host);
    Program running(machine, ProgramOptions{.intro = false});
    running.start_up();
    start_pattern(running,
                  pattern_setup(running, read_pattern_address("tile=abc&a=3&mirror=1&colour=0")));
    running.redraw_work_area();
    // These passes leave stamps on the screen and in the counters, which the change of pattern
    // must then not let through.
    run_passes(running, 50);
    // ...given a pattern of plain colours with the switch on.
    const char* fragment = "x=9&y=7&h=3&i=2&a=11&b=20&s=12";
    start_pattern_between_passes(running, read_pattern_address(fragment));
    run_passes(running, 300);

    HeadlessHost host2;
    Machine machine2(host2);
    Program fresh(machine2, ProgramOptions{.intro = false});
    fresh.start_up();
    start_pattern(fresh, pattern_setup(fresh, read_pattern_address(fragment)));
    fresh.redraw_work_area();
    run_passes(fresh, 300);

    // The fragment names neither mirror nor colour, and neither is written back, so the earlier
    // mirror=1, colour=0 and tile text are gone rather than carried over.
    EXPECT_EQ(pattern_address(running.state()), fragment);
    EXPECT_EQ(running.state().saved_i, 2);
    // The running total still includes stamps from before the change; stamped_before is subtracted
    // to leave one for each of the 300 passes since.
    EXPECT_EQ(running.state().stamped - running.state().drawn.stamped_before, 300);
    // The first 384 rows of 640 pixels, 245,760 in all. Whatever lies below them on the screen is
    // not compared.
    const std::size_t work_area = 640 * 384;
    EXPECT_TRUE(std::equal(machine.screen.pixels(), machine.screen.pixels() + work_area,
                           machine2.screen.pixels()));
}

}  // namespace
