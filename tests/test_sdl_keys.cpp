// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// SDL key events to PC key strings, as a PC keyboard gives them. No window is opened.
#include <gtest/gtest.h>

#ifndef MUSTRINA_HAVE_SDL_HOST

// Without MUSTRINA_HAVE_SDL_HOST this is the only test compiled here. It shows up as skipped, and
// the SDL key header is not included.
TEST(SdlHost, NotBuilt) { GTEST_SKIP() << "built without the SDL host"; }

#else

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/sdl/sdl_keys.h"

using namespace mustrina;

namespace {

// --- Keys.

KeyString ext(int scan) { return extended_key(scan); }
// A key string of exactly one byte. The length is given explicitly, so byte(0) would be one zero
// byte and not an empty string, which means no key.
KeyString byte(int b) { return KeyString(1, static_cast<char>(b)); }

// Modifier states as SDL passes them with an event. They are bit masks and can be joined with |,
// as in kCtrl | kShift.
constexpr Uint16 kNone = KMOD_NONE;
constexpr Uint16 kShift = KMOD_LSHIFT;
constexpr Uint16 kCtrl = KMOD_LCTRL;
constexpr Uint16 kAlt = KMOD_LALT;
// AltGr is the right Alt key, a different bit from kAlt, so the translator can tell the two apart.
constexpr Uint16 kAltGr = KMOD_RALT;
constexpr Uint16 kNum = KMOD_NUM;

// One key pressed and released as SDL reports it: the key-down, the text input that the layout
// gives for it (if any), the key-up. Everything queued on the way, in order.
std::vector<KeyString> press(KeyTranslator& t, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod,
                             const char* text) {
    // Collects from all three events, so a key that is delivered twice shows up as two entries
    // instead of being hidden.
    std::vector<KeyString> keys;
    const KeyDownResult r = t.key_down(sc, sym, mod, false);
    if (!r.key.empty()) keys.push_back(r.key);
    // A null text means that SDL sends no text event for this key. One text event may hold several
    // characters, hence the loop.
    if (text)
        for (const KeyString& k : t.text(text)) keys.push_back(k);
    // A release can deliver a key as well: a character code composed with Alt and the keypad
    // arrives only when Alt goes up.
    const KeyString up = t.key_up(sc);
    if (!up.empty()) keys.push_back(up);
    return keys;
}

// One row of the table: the events to feed in and the complete list of key strings they must
// produce. An empty list means that the key queues nothing.
struct KeyCase {
    const char* what;
    // The position of the key on the keyboard, whatever the layout prints on it.
    SDL_Scancode scancode;
    // What the layout assigns to that position. For the German z it is SDLK_z at SDL_SCANCODE_Y.
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;  // what the layout types, as SDL's text input event gives it
    std::vector<KeyString> expected;
};

// Runs each row through key-down, text and key-up and compares everything queued. Plain characters
// are expected from the text event, while keys such as F1 come from the key-down. Where the
// key-down settles the matter, a text that follows must add nothing: Alt+a gives one extended key
// despite its "a", and Ctrl+1 gives none despite its "1".
TEST(SdlKeys, EventsGiveWhatAPcKeyboardGives) {
    // Alt with a letter follows the layout's letter and not the position: German z sits at
    // SDL_SCANCODE_Y but gives 44, the PC scan code of Z. Alt+ä has no such letter and gives 40,
    // the code of the key's position. With Shift and NumLock both on, keypad 8 is the cursor key,
    // 72; with either one alone it is the digit.
    const std::vector<KeyCase> cases = {
        // Characters come from the text event, in code page 437.
        {"a", SDL_SCANCODE_A, SDLK_a, kNone, "a", {"a"}},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, kShift, "A", {"A"}},
        {"digit", SDL_SCANCODE_7, SDLK_7, kNone, "7", {"7"}},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, " ", {" "}},
        {"German ä", SDL_SCANCODE_APOSTROPHE, 0xE4, kNone, "\xC3\xA4", {byte(132)}},
        {"German ö", SDL_SCANCODE_SEMICOLON, 0xF6, kNone, "\xC3\xB6", {byte(148)}},
        {"German ü", SDL_SCANCODE_LEFTBRACKET, 0xFC, kNone, "\xC3\xBC", {byte(129)}},
        {"German Ä", SDL_SCANCODE_APOSTROPHE, 0xE4, kShift, "\xC3\x84", {byte(142)}},
        {"German Ö", SDL_SCANCODE_SEMICOLON, 0xF6, kShift, "\xC3\x96", {byte(153)}},
        {"German Ü", SDL_SCANCODE_LEFTBRACKET, 0xFC, kShift, "\xC3\x9C", {byte(154)}},
        {"German ß", SDL_SCANCODE_MINUS, 0xDF, kNone, "\xC3\x9F", {byte(225)}},
        {"German z (the US y key)", SDL_SCANCODE_Y, SDLK_z, kNone, "z", {"z"}},
        {"dead key then e", SDL_SCANCODE_E, SDLK_e, kNone, "\xC3\xAA", {byte(136)}},
        {"a character outside code page 437", SDL_SCANCODE_E, SDLK_e, kAltGr, "\xE2\x82\xAC", {}},
        // AltGr is not Alt: it types the layout's third character.
        {"AltGr+q", SDL_SCANCODE_Q, SDLK_q, kAltGr, "@", {"@"}},
        {"AltGr+7", SDL_SCANCODE_7, SDLK_7, kAltGr, "{", {"{"}},
        {"AltGr+F1", SDL_SCANCODE_F1, SDLK_F1, kAltGr, nullptr, {ext(59)}},
        // Alt+letter: byte 0 and the letter's scan code, once, though SDL also sends the text.
        {"Alt+a", SDL_SCANCODE_A, SDLK_a, kAlt, "a", {ext(30)}},
        {"Alt+Shift+a", SDL_SCANCODE_A, SDLK_a, kAlt | kShift, "A", {ext(30)}},
        {"Alt+z on a German layout", SDL_SCANCODE_Y, SDLK_z, kAlt, "z", {ext(44)}},
        {"Alt+1", SDL_SCANCODE_1, SDLK_1, kAlt, "1", {ext(120)}},
        {"Alt+0", SDL_SCANCODE_0, SDLK_0, kAlt, "0", {ext(129)}},
        {"Alt+-", SDL_SCANCODE_MINUS, SDLK_MINUS, kAlt, "-", {ext(130)}},
        {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kAlt, "=", {ext(131)}},
        {"Alt+ä", SDL_SCANCODE_APOSTROPHE, 0xE4, kAlt, "\xC3\xA4", {ext(40)}},
        {"Alt+Space", SDL_SCANCODE_SPACE, SDLK_SPACE, kAlt, " ", {" "}},
        // Ctrl+letter 1..26 from the key-down; the few Ctrl characters of the PC.
        {"Ctrl+a", SDL_SCANCODE_A, SDLK_a, kCtrl, nullptr, {byte(1)}},
        {"Ctrl+z", SDL_SCANCODE_Z, SDLK_z, kCtrl, nullptr, {byte(26)}},
        {"Ctrl+Shift+c", SDL_SCANCODE_C, SDLK_c, kCtrl | kShift, nullptr, {byte(3)}},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, kCtrl, nullptr, {byte(27)}},
        {"Ctrl+2", SDL_SCANCODE_2, SDLK_2, kCtrl, nullptr, {ext(3)}},
        {"Ctrl+6", SDL_SCANCODE_6, SDLK_6, kCtrl, nullptr, {byte(30)}},
        {"Ctrl+1 gives nothing, though X sends the text", SDL_SCANCODE_1, SDLK_1, kCtrl, "1", {}},
        {"Ctrl+Space", SDL_SCANCODE_SPACE, SDLK_SPACE, kCtrl, nullptr, {" "}},
        // Control keys.
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kNone, nullptr, {byte(13)}},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kCtrl, nullptr, {byte(10)}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kNone, nullptr, {byte(8)}},
        {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kCtrl, nullptr, {byte(127)}},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kNone, "\t", {byte(9)}},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, kShift, nullptr, {ext(15)}},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kNone, nullptr, {byte(27)}},
        {"Alt+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kAlt, nullptr, {ext(1)}},
        // Function keys with each modifier.
        {"F1", SDL_SCANCODE_F1, SDLK_F1, kNone, nullptr, {ext(59)}},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, kShift, nullptr, {ext(84)}},
        {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, kCtrl, nullptr, {ext(94)}},
        {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, kAlt, nullptr, {ext(104)}},
        {"F2", SDL_SCANCODE_F2, SDLK_F2, kNone, nullptr, {ext(60)}},
        {"Alt+F9", SDL_SCANCODE_F9, SDLK_F9, kAlt, nullptr, {ext(112)}},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, kNone, nullptr, {ext(68)}},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, kNone, nullptr, {ext(133)}},
        {"Shift+F11", SDL_SCANCODE_F11, SDLK_F11, kShift, nullptr, {ext(135)}},
        {"Ctrl+F12", SDL_SCANCODE_F12, SDLK_F12, kCtrl, nullptr, {ext(138)}},
        {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, kAlt, nullptr, {ext(140)}},
        // Cursor and editing keys.
        {"Up", SDL_SCANCODE_UP, SDLK_UP, kNone, nullptr, {ext(72)}},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kNone, nullptr, {ext(80)}},
        {"Shift+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kShift, nullptr, {ext(80)}},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kCtrl, nullptr, {ext(115)}},
        {"Alt+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kAlt, nullptr, {ext(157)}},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kNone, nullptr, {ext(71)}},
        {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kCtrl, nullptr, {ext(132)}},
        {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kNone, nullptr, {ext(83)}},
        // The keypad: digits with NumLock, cursor keys without; Shift inverts NumLock.
        {"keypad 8, NumLock on", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum, "8", {"8"}},
        {"keypad 8, NumLock off", SDL_SCANCODE_KP_8, SDLK_KP_8, kNone, nullptr, {ext(72)}},
        {"Shift+keypad 8, NumLock on",
         SDL_SCANCODE_KP_8,
         SDLK_KP_8,
         kNum | kShift,
         nullptr,
         {ext(72)}},
        {"Shift+keypad 8, NumLock off", SDL_SCANCODE_KP_8, SDLK_KP_8, kShift, "8", {"8"}},
        {"Ctrl+keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, kCtrl | kNum, "7", {ext(119)}},
        {"keypad 5, NumLock off", SDL_SCANCODE_KP_5, SDLK_KP_5, kNone, nullptr, {}},
        {"Ctrl+keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, kCtrl, nullptr, {ext(143)}},
        {"keypad decimal sign, German", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNum, ",", {","}},
        {"keypad Del", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNone, nullptr, {ext(83)}},
        {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kNum, "+", {"+"}},
        {"Alt+keypad -", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, kAlt, "-", {ext(74)}},
        {"Ctrl+keypad *", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, kCtrl, nullptr, {ext(150)}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNone, nullptr, {byte(13)}},
        {"Ctrl+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kCtrl, nullptr, {byte(10)}},
        // The host's own keys and modifiers alone queue nothing.
        {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kNone, nullptr, {}},
        {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt, nullptr, {}},
        {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, nullptr, {}},
        {"AltGr alone", SDL_SCANCODE_RALT, SDLK_RALT, kAltGr, nullptr, {}},
    };
    for (const KeyCase& c : cases) {
        // A fresh translator for each row, so that held keys or a text still to be dropped cannot
        // leak from one case into the next.
        KeyTranslator t;
        EXPECT_EQ(press(t, c.scancode, c.sym, c.mod, c.text), c.expected) << c.what;
    }
}

// A sweep over the scan codes with eight modifier states. It does not check which key comes out,
// only that the key-down, the text and the key-up never deliver two between them.
TEST(SdlKeys, NoKeyGivesMoreThanOneKeyString) {
    const Uint16 mods[] = {kNone, kShift, kCtrl, kAlt, kAltGr, kNum, kShift | kNum, kCtrl | kAlt};
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        for (Uint16 mod : mods) {
            KeyTranslator t;
            const auto scancode = static_cast<SDL_Scancode>(sc);
            // The macro sets SDL's scan code bit, so SDL_SCANCODE_A, which is 4, becomes
            // 0x40000004 and not the letter 'a'.
            const SDL_Keycode sym = SDL_SCANCODE_TO_KEYCODE(scancode);
            // The text "a" is sent even for keys that type nothing, which is the harder case: a
            // key already delivered by its key-down must swallow it. Zero is allowed, as for a
            // modifier alone.
            EXPECT_LE(press(t, scancode, sym, mod, "a").size(), 1u)
                << "scan code " << sc << " mod " << mod;
        }
    }
}

// Checks the press flag separately from the key string. Ctrl counts as a press although it queues
// nothing, and the host's shortcuts do not count as one.
TEST(SdlKeys, EveryPressWakesButOnlyTheFirstOfAHeldModifier) {
    KeyTranslator t;
    EXPECT_TRUE(t.key_down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, kCtrl, false).press);
    // The last argument marks an automatic repeat. Holding Ctrl must not go on reporting presses.
    EXPECT_FALSE(t.key_down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, kCtrl, true).press);
    EXPECT_TRUE(t.key_down(SDL_SCANCODE_A, SDLK_a, kNone, false).press);
    // A held letter repeats into the queue, as the PC's typematic does.
    for (int i = 0; i < 3; ++i) {
        // Unlike a modifier, a repeating letter is a press each time, and its character comes from
        // the text event that follows each key-down.
        EXPECT_TRUE(t.key_down(SDL_SCANCODE_A, SDLK_a, kNone, true).press);
        EXPECT_EQ(t.text("a"), std::vector<KeyString>{"a"});
    }
    // A shortcut is handed back in its own field with press false, so the caller can act on it
    // without the program seeing a key.
    const KeyDownResult shot = t.key_down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kNone, false);
    EXPECT_FALSE(shot.press);
    EXPECT_EQ(shot.shortcut, KeyDownResult::Shortcut::Screenshot);
    const KeyDownResult full = t.key_down(SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt, false);
    EXPECT_FALSE(full.press);
    EXPECT_EQ(full.shortcut, KeyDownResult::Shortcut::ToggleFullscreen);
    // A repeat gives no shortcut; otherwise holding Alt+Enter would switch between window and full
    // screen again and again.
    EXPECT_EQ(t.key_down(SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt, true).shortcut,
              KeyDownResult::Shortcut::None);
    // Scroll Lock, and Shift+Print Screen, start and stop a recording; neither is a key press.
    for (const auto& [sc, sym, mod] :
         {std::tuple{SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kNone},
          std::tuple{SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kShift}}) {
        // The first key-down toggles the recording and the repeat below does nothing. Without that
        // difference, a key held a little too long would start a recording and stop it at once.
        const KeyDownResult rec = t.key_down(sc, sym, mod, false);
        EXPECT_FALSE(rec.press);
        EXPECT_TRUE(rec.key.empty());
        EXPECT_EQ(rec.shortcut, KeyDownResult::Shortcut::ToggleRecording);
        EXPECT_EQ(t.key_down(sc, sym, mod, true).shortcut, KeyDownResult::Shortcut::None);
    }
}

// Digits typed on the keypad while Alt is held build a decimal number, and releasing Alt delivers
// it as one byte.
TEST(SdlKeys, AltWithKeypadDigitsComposesACharacterCode) {
    // Plays a whole Alt sequence on a new translator and returns everything it queued, so stray
    // output from the digits would show up beside the composed character.
    auto compose = [](const std::vector<SDL_Scancode>& digits, bool lose_focus) {
        KeyTranslator t;
        std::vector<KeyString> keys;
        t.key_down(SDL_SCANCODE_LALT, SDLK_LALT, kAlt, false);
        for (SDL_Scancode d : digits) {
            // The keycode is SDLK_KP_1 for every digit, so the right number can only come from the
            // scan code.
            const KeyDownResult r = t.key_down(d, SDLK_KP_1, kAlt | kNum, false);
            EXPECT_TRUE(r.press);
            if (!r.key.empty()) keys.push_back(r.key);
            // Each digit also gets a text event, which must be swallowed. If it were not, 1, 3, 2
            // would give three extra "1" strings before the ä.
            for (const KeyString& k : t.text("1")) keys.push_back(k);
            t.key_up(d);
        }
        // Has to come before Alt goes up, since that release is what would deliver the number.
        if (lose_focus) t.focus_lost();
        const KeyString up = t.key_up(SDL_SCANCODE_LALT);
        if (!up.empty()) keys.push_back(up);
        return keys;
    };
    EXPECT_EQ(compose({SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_2}, false),
              std::vector<KeyString>{byte(132)});  // ä
    // 6 then 5 makes 65, the code of "A".
    EXPECT_EQ(compose({SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_5}, false), std::vector<KeyString>{"A"});
    // 321 - 256 = 65, so a number too large for a byte wraps around and is not refused.
    EXPECT_EQ(compose({SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_1}, false),
              std::vector<KeyString>{"A"});  // 321 mod 256
    // The same digits as for "A", but losing the focus discards the number, and the later release
    // of Alt gives nothing.
    EXPECT_EQ(compose({SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_5}, true), std::vector<KeyString>{});
    // With no digits there is no number at all: the release must give an empty string and not byte
    // 0.
    EXPECT_EQ(compose({}, false), std::vector<KeyString>{});  // Alt alone
}

// Guards the rule for dropping text after a key-down that already delivered its key. The drop may
// reach no further than that key; if it lasted until some text came, the "b" typed after F1 would
// be lost.
TEST(SdlKeys, AKeyDeliveredByItsKeyDownDoesNotSwallowTheNextKeysText) {
    KeyTranslator t;
    EXPECT_EQ(t.key_down(SDL_SCANCODE_F1, SDLK_F1, kNone, false).key, ext(59));
    // No text follows F1; the next key's text is its own.
    t.key_down(SDL_SCANCODE_B, SDLK_b, kNone, false);
    // Text is split into characters and each is turned from UTF-8 into code page 437. In the check
    // below, the three bytes of "xé" become two key strings, "x" and byte 130.
    EXPECT_EQ(t.text("b"), std::vector<KeyString>{"b"});
    // A text without a key-down before it (an input method) is typed as well.
    EXPECT_EQ(t.text("x\xC3\xA9"), (std::vector<KeyString>{"x", byte(130)}));
}

}  // namespace

#endif
