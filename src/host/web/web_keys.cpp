#include "host/web/web_keys.h"

#include <optional>

#include "host/keys/pc_keys.h"
#include "platform/cp437.h"

namespace mustrina {

namespace {

const PcKey* pc_key(std::string_view name) {
    for (const PcKey& key : kPcNamedKeys)
        if (name == key.name) return &key;
    for (const PcKey& key : kPcKeypadKeys)
        if (name == key.name) return &key;
    return nullptr;
}

struct CodeName {
    std::string_view code;
    std::string_view name;
};

// Keys with a fixed meaning on every layout: they never type a character.
constexpr CodeName kFixedKeys[] = {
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

const PcKey* fixed_key(std::string_view code) {
    for (const CodeName& k : kFixedKeys)
        if (k.code == code) return pc_key(k.name);
    return nullptr;
}

// The keypad's digit keys, 0..9 and the decimal sign (-1), and the cursor keys they double as.
struct KeypadDigit {
    std::string_view code;
    int digit;
    std::string_view cursor;
};

constexpr KeypadDigit kKeypadDigits[] = {
    {"Numpad0", 0, "Ins"},   {"Numpad1", 1, "End"},        {"Numpad2", 2, "Down"},
    {"Numpad3", 3, "PgDn"},  {"Numpad4", 4, "Left"},       {"Numpad5", 5, "KP5"},
    {"Numpad6", 6, "Right"}, {"Numpad7", 7, "Home"},       {"Numpad8", 8, "Up"},
    {"Numpad9", 9, "PgUp"},  {"NumpadDecimal", -1, "Del"},
};

const KeypadDigit* keypad_digit(std::string_view code) {
    for (const KeypadDigit& k : kKeypadDigits)
        if (k.code == code) return &k;
    return nullptr;
}

// "KeyA" .. "KeyZ": the letter printed at that place on a US keyboard.
std::optional<char> letter_place(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>('a' + (code[3] - 'A'));
    return std::nullopt;
}

// "Digit0" .. "Digit9".
std::optional<char> digit_place(std::string_view code) {
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5];
    return std::nullopt;
}

// PC scan codes of the typing keys other than the letters, by their place on the keyboard.
int typing_key_scan(std::string_view code) {
    if (const auto d = digit_place(code)) return *d == '0' ? 11 : 2 + (*d - '1');
    struct CodeScan {
        std::string_view code;
        int scan;
    };
    constexpr CodeScan kPlaces[] = {
        {"Minus", 12},     {"Equal", 13},         {"BracketLeft", 26}, {"BracketRight", 27},
        {"Semicolon", 39}, {"Quote", 40},         {"Backquote", 41},   {"Backslash", 43},
        {"IntlHash", 43},  {"Comma", 51},         {"Period", 52},      {"Slash", 53},
        {"Space", 57},     {"IntlBackslash", 86},
    };
    for (const CodeScan& p : kPlaces)
        if (p.code == code) return p.scan;
    return 0;
}

bool is_modifier(std::string_view code, std::string_view key) {
    constexpr std::string_view kModifiers[] = {
        "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
        "AltRight",  "MetaLeft",   "MetaRight",   "OSLeft",       "OSRight",
        "CapsLock",  "NumLock",    "ScrollLock"};
    for (std::string_view m : kModifiers)
        if (code == m) return true;
    return key == "AltGraph" || key == "Shift" || key == "Control" || key == "Alt" || key == "Meta";
}

// The one character that `key` names, if it names one (not "Enter", "Dead", "Unidentified").
std::optional<char32_t> typed_character(std::string_view key) {
    const auto chars = decode_utf8(key);
    if (!chars || chars->size() != 1) return std::nullopt;
    const char32_t c = (*chars)[0];
    if (c < 32 || c == 127) return std::nullopt;
    return c;
}

// The letter that a key stands for in the layout, for Ctrl and Alt; a layout without Latin
// letters falls back to the letter printed at that place on a US keyboard.
std::optional<char> letter_of(std::string_view code, std::string_view key) {
    if (const auto c = typed_character(key)) {
        if (*c >= 'a' && *c <= 'z') return static_cast<char>(*c);
        if (*c >= 'A' && *c <= 'Z') return static_cast<char>(*c - 'A' + 'a');
    }
    return letter_place(code);
}

KeyString alt_typing_key(std::string_view code, std::string_view key) {
    if (const auto letter = letter_of(code, key)) return extended_key(kPcLetterScan[*letter - 'a']);
    if (const auto d = digit_place(code)) return extended_key(pc_alt_digit_scan(*d));
    if (code == "Minus") return extended_key(kPcAltMinusScan);
    if (code == "Equal") return extended_key(kPcAltEqualsScan);
    if (code == "Space") return KeyString(1, ' ');
    const int scan = typing_key_scan(code);
    return scan ? extended_key(scan) : KeyString{};
}

KeyString ctrl_typing_key(std::string_view code, std::string_view key) {
    if (const auto letter = letter_of(code, key))
        return KeyString(1, static_cast<char>(*letter - 'a' + 1));
    if (code == "Digit2") return extended_key(3);
    if (code == "Digit6") return KeyString(1, 30);
    if (code == "Minus") return KeyString(1, 31);
    if (code == "BracketLeft") return KeyString(1, 27);
    if (code == "Backslash") return KeyString(1, 28);
    if (code == "BracketRight") return KeyString(1, 29);
    if (code == "Space") return KeyString(1, ' ');
    return {};
}

KeyString text_key(std::string_view key) {
    const auto c = typed_character(key);
    if (!c) return {};
    const auto byte = unicode_to_cp437(*c);
    if (!byte) return {};
    return KeyString(1, static_cast<char>(*byte));
}

}  // namespace

WebKeyResult WebKeyTranslator::key_down(std::string_view code, std::string_view key,
                                        WebKeyModifiers mods, bool repeat) {
    WebKeyResult r;
    if (code == "AltLeft") left_alt_ = true;
    if (code == "AltRight") right_alt_ = true;
    if (is_modifier(code, key)) {
        // Holding Shift does not repeat on the PC; only the first press counts.
        r.press = !repeat;
        if (code == "AltLeft" && !repeat) {
            composing_ = false;
            composed_ = 0;
        }
        return r;
    }
    // Only the left Alt is Alt: the right one is AltGr on the layouts that type umlauts with
    // it, and there the character is the key's meaning. Browsers on some systems report AltGr
    // as Ctrl and Alt together.
    const bool altgr = mods.altgr || (right_alt_ && !left_alt_ && mods.alt);
    const bool alt = mods.alt && !altgr;
    const bool ctrl = mods.ctrl && !altgr;
    const bool shift = mods.shift;

    if (code == "PrintScreen") {
        if (!repeat) r.shortcut = WebKeyResult::Shortcut::Screenshot;
        return r;
    }
    if ((code == "Enter" || code == "NumpadEnter") && alt) {
        if (!repeat) r.shortcut = WebKeyResult::Shortcut::ToggleFullscreen;
        return r;
    }
    r.press = true;

    auto pick = [&](const PcKey& k) {
        return pc_code_key(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain);
    };

    if (const PcKey* k = fixed_key(code)) {
        r.key = pick(*k);
        return r;
    }
    if (const KeypadDigit* kp = keypad_digit(code)) {
        if (alt) {
            if (kp->digit >= 0) {
                composing_ = true;
                composed_ = (composed_ * 10 + kp->digit) % 1000;
            }
            return r;
        }
        // The browser has applied NumLock and Shift already: a digit or decimal sign is what
        // the key means, anything else ("Home", "ArrowUp", "Clear") is its cursor key.
        if (typed_character(key) && !ctrl) {
            r.key = text_key(key);
            return r;
        }
        r.key = pick(*pc_key(kp->cursor));
        return r;
    }
    if (alt) {
        r.key = alt_typing_key(code, key);
        return r;
    }
    if (ctrl) {
        r.key = ctrl_typing_key(code, key);
        return r;
    }
    // A typing key, alone or with Shift or AltGr: its character, if code page 437 has it.
    r.key = text_key(key);
    return r;
}

KeyString WebKeyTranslator::key_up(std::string_view code) {
    if (code == "AltRight") right_alt_ = false;
    if (code != "AltLeft") return {};
    left_alt_ = false;
    if (!composing_) return {};
    const int byte = composed_ % 256;
    composing_ = false;
    composed_ = 0;
    if (byte == 0) return {};
    return KeyString(1, static_cast<char>(byte));
}

void WebKeyTranslator::focus_lost() {
    left_alt_ = right_alt_ = false;
    composing_ = false;
    composed_ = 0;
}

}  // namespace mustrina
