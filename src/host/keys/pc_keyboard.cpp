// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/keys/pc_keyboard.h"

#include "host/keys/pc_keys.h"

namespace mustrina {

namespace {

// Searches both tables, since the keypad places use cursor names from the first and KP5 from the
// second. The result points into a constant table, so it stays valid for the whole run; an unknown
// name gives null.
const PcKey* pc_key(std::string_view name) {
    for (const PcKey& key : kPcNamedKeys)
        if (name == key.name) return &key;
    for (const PcKey& key : kPcKeypadKeys)
        if (name == key.name) return &key;
    return nullptr;
}

// Links a place name to a key name in the tables of pc_keys.h. A name that matches no table entry
// makes fixed_key return null, and key_down would then treat the key as a typing key.
struct PlaceName {
    std::string_view place;
    std::string_view name;
};

// Keys with a fixed meaning on every layout: they never type a character.
constexpr PlaceName kFixedKeys[] = {
    {"Escape", "Esc"},
    {"Enter", "Enter"},
    {"Backspace", "Backspace"},
    {"Tab", "Tab"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Insert", "Ins"},
    {"Delete", "Del"},
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
    {"F10", "F10"},
    {"F11", "F11"},
    {"F12", "F12"},
    {"NumpadDivide", "KP/"},
    {"NumpadMultiply", "KP*"},
    {"NumpadSubtract", "KP-"},
    {"NumpadAdd", "KP+"},
    {"NumpadEnter", "KPEnter"},
};

// Null tells key_down to go on to its keypad and typing rules.
const PcKey* fixed_key(std::string_view place) {
    for (const PlaceName& k : kFixedKeys)
        if (k.place == place) return pc_key(k.name);
    return nullptr;
}

// The keypad's digit keys, 0..9 and the decimal sign (-1), and the cursor keys they double as.
struct KeypadDigit {
    std::string_view place;
    int digit;
    std::string_view cursor;
};

// Each cursor name must exist in the tables that pc_key searches, because key_down dereferences
// the result without a test.
constexpr KeypadDigit kKeypadDigits[] = {
    {"Numpad0", 0, "Ins"},   {"Numpad1", 1, "End"},        {"Numpad2", 2, "Down"},
    {"Numpad3", 3, "PgDn"},  {"Numpad4", 4, "Left"},       {"Numpad5", 5, "KP5"},
    {"Numpad6", 6, "Right"}, {"Numpad7", 7, "Home"},       {"Numpad8", 8, "Up"},
    {"Numpad9", 9, "PgUp"},  {"NumpadDecimal", -1, "Del"},
};

const KeypadDigit* keypad_digit(std::string_view place) {
    for (const KeypadDigit& k : kKeypadDigits)
        if (k.place == place) return &k;
    return nullptr;
}

// "KeyA" .. "KeyZ": the letter printed at that place on a US keyboard.
std::optional<char> letter_place(std::string_view place) {
    // The result is lower case so that it can stand in for PcKeyDown::letter, which callers use as
    // an offset from 'a'.
    if (place.size() == 4 && place.starts_with("Key") && place[3] >= 'A' && place[3] <= 'Z')
        return static_cast<char>('a' + (place[3] - 'A'));
    return std::nullopt;
}

// "Digit0" .. "Digit9".
std::optional<char> digit_place(std::string_view place) {
    if (place.size() == 6 && place.starts_with("Digit") && place[5] >= '0' && place[5] <= '9')
        return place[5];
    return std::nullopt;
}

// PC scan codes of the typing keys other than the letters, by their place on the keyboard.
int typing_key_scan(std::string_view place) {
    if (const auto d = digit_place(place)) return *d == '0' ? 11 : 2 + (*d - '1');
    struct PlaceScan {
        std::string_view place;
        int scan;
    };
    constexpr PlaceScan kPlaces[] = {
        {"Minus", 12},     {"Equal", 13},         {"BracketLeft", 26}, {"BracketRight", 27},
        {"Semicolon", 39}, {"Quote", 40},         {"Backquote", 41},   {"Backslash", 43},
        {"IntlHash", 43},  {"Comma", 51},         {"Period", 52},      {"Slash", 53},
        {"Space", 57},     {"IntlBackslash", 86},
    };
    for (const PlaceScan& p : kPlaces)
        if (p.place == place) return p.scan;
    // No scan code: alt_typing_key turns this into an empty key string.
    return 0;
}

// key_down asks this first; a modifier let through would end up marked as a key that types a
// character.
bool is_modifier(std::string_view place) {
    constexpr std::string_view kModifiers[] = {
        "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
        "AltRight",  "AltGraph",   "MetaLeft",    "MetaRight",    "OSLeft",
        "OSRight",   "CapsLock",   "NumLock",     "ScrollLock"};
    for (std::string_view m : kModifiers)
        if (place == m) return true;
    return false;
}

// The letter for Ctrl and Alt: the layout's, else (a layout without Latin letters) the letter
// printed at that place on a US keyboard.
std::optional<char> letter_of(const PcKeyDown& k) {
    return k.letter ? k.letter : letter_place(k.place);
}

KeyString alt_typing_key(const PcKeyDown& k) {
    // The letter must be 'a'..'z', as it indexes a table of 26: 'c' is entry 2, scan code 46. The
    // layout's letter goes before the place, so a key at KeyQ that types 'a' gives 30, not 16.
    if (const auto letter = letter_of(k)) return extended_key(kPcLetterScan[*letter - 'a']);
    if (const auto d = digit_place(k.place)) return extended_key(pc_alt_digit_scan(*d));
    // Minus, Equal and Space must be caught before typing_key_scan, which would give their
    // ordinary scan codes 12, 13 and 57.
    if (k.place == "Minus") return extended_key(kPcAltMinusScan);
    if (k.place == "Equal") return extended_key(kPcAltEqualsScan);
    if (k.place == "Space") return KeyString(1, ' ');
    const int scan = typing_key_scan(k.place);
    return scan ? extended_key(scan) : KeyString{};
}

// Letters become control codes 1..26, so 'c' gives 3. A place in neither group gives an empty
// string.
KeyString ctrl_typing_key(const PcKeyDown& k) {
    if (const auto letter = letter_of(k)) return KeyString(1, static_cast<char>(*letter - 'a' + 1));
    struct PlaceKey {
        std::string_view place;
        int code;
    };
    constexpr PlaceKey kCtrlKeys[] = {
        {"Digit2", pc_ext(3)}, {"Digit6", 30},       {"Minus", 31}, {"BracketLeft", 27},
        {"Backslash", 28},     {"BracketRight", 29}, {"Space", ' '}};
    for (const PlaceKey& p : kCtrlKeys)
        if (p.place == k.place) return pc_code_key(p.code);
    return {};
}

}  // namespace

// The order of the tests matters: modifiers, fixed keys, keypad digits, then Alt, Ctrl and plain
// typing. A key that yields no string still counts as a press.
PcKeyResult PcKeyboard::key_down(const PcKeyDown& k) {
    PcKeyResult r;
    if (k.modifier || is_modifier(k.place)) {
        // Holding Shift does not repeat on the PC; only the first press counts.
        r.press = !k.repeat;
        r.modifier = true;
        // A fresh press of the left Alt starts a new code; a repeat leaves the digits gathered so
        // far alone.
        if (k.place == "AltLeft" && !k.repeat) {
            composing_ = false;
            composed_ = 0;
        }
        return r;
    }
    r.press = true;
    auto pick = [&](const PcKey& key) {
        // Alt outranks Ctrl, and Ctrl outranks Shift: Ctrl+Shift+F1 gives extended key 94, the
        // Ctrl code.
        return pc_code_key(k.alt ? key.alt : k.ctrl ? key.ctrl : k.shift ? key.shift : key.plain);
    };

    if (const PcKey* key = fixed_key(k.place)) {
        r.key = pick(*key);
        return r;
    }
    // Must come before the general Alt case, or Alt with a keypad digit would never reach the
    // composing code.
    if (const KeypadDigit* kp = keypad_digit(k.place)) {
        if (k.alt) {
            if (kp->digit >= 0) {
                composing_ = true;
                // Keeps the last three digits, which also bounds the number: 1, 2, 3, 4 leaves
                // 234.
                composed_ = (composed_ * 10 + kp->digit) % 1000;
            }
            // No key string yet; key_up delivers the character when Alt is released.
            return r;
        }
        // A digit or the decimal sign is the layout's character.
        if (k.keypad_types_digit && !k.ctrl) {
            r.layout_types = true;
            return r;
        }
        // KP5 has code 0 plain and with Shift, so here it gives a press with an empty key.
        r.key = pick(*pc_key(kp->cursor));
        return r;
    }
    if (k.alt) {
        r.key = alt_typing_key(k);
        return r;
    }
    if (k.ctrl) {
        r.key = ctrl_typing_key(k);
        return r;
    }
    // A typing key, alone or with Shift or AltGr.
    r.layout_types = true;
    return r;
}

// composing_ is set only by a keypad digit, so tapping Alt alone gives nothing. The release of
// another key leaves a code in progress untouched.
KeyString PcKeyboard::key_up(std::string_view place) {
    if (place != "AltLeft" || !composing_) return {};
    // Codes wrap to one byte: 300 becomes 44, and 256 becomes 0, which yields no key.
    const int code = composed_ % 256;
    composing_ = false;
    composed_ = 0;
    if (code == 0) return {};
    return KeyString(1, static_cast<char>(code));
}

// Without this reset, an Alt release arriving later with no new press before it would deliver a
// half-typed code.
void PcKeyboard::focus_lost() {
    composing_ = false;
    composed_ = 0;
}

}  // namespace mustrina
