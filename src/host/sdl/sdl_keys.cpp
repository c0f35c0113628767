#include "host/sdl/sdl_keys.h"

#include <optional>

#include "host/keys/pc_keys.h"
#include "platform/cp437.h"

namespace mustrina {

namespace {

const PcKey* pc_key(const char* name) {
    for (const PcKey& key : kPcNamedKeys)
        if (std::string_view(key.name) == name) return &key;
    for (const PcKey& key : kPcKeypadKeys)
        if (std::string_view(key.name) == name) return &key;
    return nullptr;
}

struct ScanName {
    SDL_Scancode scancode;
    const char* name;
};

// Keys with a fixed meaning on every layout: they never type a character.
constexpr ScanName kFixedKeys[] = {
    {SDL_SCANCODE_ESCAPE, "Esc"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_INSERT, "Ins"},
    {SDL_SCANCODE_DELETE, "Del"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_F12, "F12"},
    {SDL_SCANCODE_KP_DIVIDE, "KP/"},
    {SDL_SCANCODE_KP_MULTIPLY, "KP*"},
    {SDL_SCANCODE_KP_MINUS, "KP-"},
    {SDL_SCANCODE_KP_PLUS, "KP+"},
    {SDL_SCANCODE_KP_ENTER, "KPEnter"},
};

const PcKey* fixed_key(SDL_Scancode sc) {
    for (const ScanName& k : kFixedKeys)
        if (k.scancode == sc) return pc_key(k.name);
    return nullptr;
}

// The keypad's digit keys, 0..9 and the decimal sign (-1), and the cursor keys they double as.
struct KeypadDigit {
    SDL_Scancode scancode;
    int digit;
    const char* cursor;
};

constexpr KeypadDigit kKeypadDigits[] = {
    {SDL_SCANCODE_KP_0, 0, "Ins"},       {SDL_SCANCODE_KP_1, 1, "End"},
    {SDL_SCANCODE_KP_2, 2, "Down"},      {SDL_SCANCODE_KP_3, 3, "PgDn"},
    {SDL_SCANCODE_KP_4, 4, "Left"},      {SDL_SCANCODE_KP_5, 5, "KP5"},
    {SDL_SCANCODE_KP_6, 6, "Right"},     {SDL_SCANCODE_KP_7, 7, "Home"},
    {SDL_SCANCODE_KP_8, 8, "Up"},        {SDL_SCANCODE_KP_9, 9, "PgUp"},
    {SDL_SCANCODE_KP_PERIOD, -1, "Del"},
};

const KeypadDigit* keypad_digit(SDL_Scancode sc) {
    for (const KeypadDigit& k : kKeypadDigits)
        if (k.scancode == sc) return &k;
    return nullptr;
}

// PC scan codes of the typing keys other than the letters, by their place on the keyboard.
int typing_key_scan(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return 2 + (sc - SDL_SCANCODE_1);
    switch (sc) {
        case SDL_SCANCODE_0:
            return 11;
        case SDL_SCANCODE_MINUS:
            return 12;
        case SDL_SCANCODE_EQUALS:
            return 13;
        case SDL_SCANCODE_LEFTBRACKET:
            return 26;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 27;
        case SDL_SCANCODE_SEMICOLON:
            return 39;
        case SDL_SCANCODE_APOSTROPHE:
            return 40;
        case SDL_SCANCODE_GRAVE:
            return 41;
        case SDL_SCANCODE_BACKSLASH:
            return 43;
        case SDL_SCANCODE_NONUSHASH:
            return 43;
        case SDL_SCANCODE_COMMA:
            return 51;
        case SDL_SCANCODE_PERIOD:
            return 52;
        case SDL_SCANCODE_SLASH:
            return 53;
        case SDL_SCANCODE_SPACE:
            return 57;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return 86;
        default:
            return 0;
    }
}

bool is_modifier(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_MODE:
        case SDL_SCANCODE_CAPSLOCK:
        case SDL_SCANCODE_NUMLOCKCLEAR:
        case SDL_SCANCODE_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

// The letter that a key stands for in the layout, for Ctrl and Alt; a layout without Latin
// letters falls back to the letter printed at that place on a US keyboard.
std::optional<char> letter_of(SDL_Scancode sc, SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<char>('a' + (sym - SDLK_a));
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    return std::nullopt;
}

KeyString alt_typing_key(SDL_Scancode sc, SDL_Keycode sym) {
    if (const auto letter = letter_of(sc, sym)) return extended_key(kPcLetterScan[*letter - 'a']);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return extended_key(pc_alt_digit_scan(static_cast<char>('1' + (sc - SDL_SCANCODE_1))));
    if (sc == SDL_SCANCODE_0) return extended_key(pc_alt_digit_scan('0'));
    if (sc == SDL_SCANCODE_MINUS) return extended_key(kPcAltMinusScan);
    if (sc == SDL_SCANCODE_EQUALS) return extended_key(kPcAltEqualsScan);
    if (sc == SDL_SCANCODE_SPACE) return KeyString(1, ' ');
    const int scan = typing_key_scan(sc);
    return scan ? extended_key(scan) : KeyString{};
}

KeyString ctrl_typing_key(SDL_Scancode sc, SDL_Keycode sym) {
    if (const auto letter = letter_of(sc, sym))
        return KeyString(1, static_cast<char>(*letter - 'a' + 1));
    switch (sc) {
        case SDL_SCANCODE_2:
            return extended_key(3);
        case SDL_SCANCODE_6:
            return KeyString(1, 30);
        case SDL_SCANCODE_MINUS:
            return KeyString(1, 31);
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyString(1, 27);
        case SDL_SCANCODE_BACKSLASH:
            return KeyString(1, 28);
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyString(1, 29);
        case SDL_SCANCODE_SPACE:
            return KeyString(1, ' ');
        default:
            return {};
    }
}

}  // namespace

KeyDownResult KeyTranslator::key_down(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod, bool repeat) {
    KeyDownResult r;
    swallow_text_ = false;
    // Only the left Alt is Alt: the right one is AltGr on the layouts that type umlauts with it,
    // and there the characters come from the text event.
    const bool alt = (mod & KMOD_LALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;

    // Scroll Lock, and Shift+Print Screen for keyboards without it, start and stop a recording;
    // the PC's own program never saw either as a key.
    if (sc == SDL_SCANCODE_SCROLLLOCK ||
        ((sc == SDL_SCANCODE_PRINTSCREEN || sc == SDL_SCANCODE_SYSREQ) && shift)) {
        swallow_text_ = true;
        if (!repeat) r.shortcut = KeyDownResult::Shortcut::ToggleRecording;
        return r;
    }
    if (is_modifier(sc)) {
        // Holding Shift does not repeat on the PC; only the first press counts.
        r.press = !repeat;
        if (sc == SDL_SCANCODE_LALT && !repeat) {
            composing_ = false;
            composed_ = 0;
        }
        return r;
    }
    if (sc == SDL_SCANCODE_PRINTSCREEN || sc == SDL_SCANCODE_SYSREQ) {
        swallow_text_ = true;
        if (!repeat) r.shortcut = KeyDownResult::Shortcut::Screenshot;
        return r;
    }
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        swallow_text_ = true;
        if (!repeat) r.shortcut = KeyDownResult::Shortcut::ToggleFullscreen;
        return r;
    }
    r.press = true;

    auto pick = [&](const PcKey& key) {
        return pc_code_key(alt ? key.alt : ctrl ? key.ctrl : shift ? key.shift : key.plain);
    };

    if (const PcKey* key = fixed_key(sc)) {
        swallow_text_ = true;
        r.key = pick(*key);
        return r;
    }
    if (const KeypadDigit* kp = keypad_digit(sc)) {
        if (alt) {
            swallow_text_ = true;
            if (kp->digit >= 0) {
                composing_ = true;
                composed_ = (composed_ * 10 + kp->digit) % 1000;
            }
            return r;
        }
        // Shift inverts NumLock, as on the PC; a digit or the decimal sign comes as text.
        const bool types_digit = ((mod & KMOD_NUM) != 0) != shift;
        if (types_digit && !ctrl) return r;
        swallow_text_ = true;
        r.key = pick(*pc_key(kp->cursor));
        return r;
    }
    if (alt) {
        swallow_text_ = true;
        r.key = alt_typing_key(sc, sym);
        return r;
    }
    if (ctrl) {
        swallow_text_ = true;
        r.key = ctrl_typing_key(sc, sym);
        return r;
    }
    // A typing key, alone or with Shift or AltGr: its character is in the text event.
    return r;
}

KeyString KeyTranslator::key_up(SDL_Scancode sc) {
    if (sc != SDL_SCANCODE_LALT || !composing_) return {};
    const int code = composed_ % 256;
    composing_ = false;
    composed_ = 0;
    if (code == 0) return {};
    return KeyString(1, static_cast<char>(code));
}

std::vector<KeyString> KeyTranslator::text(std::string_view utf8) {
    std::vector<KeyString> keys;
    if (swallow_text_) {
        swallow_text_ = false;
        return keys;
    }
    const auto chars = decode_utf8(utf8);
    if (!chars) return keys;
    for (char32_t c : *chars) {
        if (c < 32 || c == 127) continue;
        if (const auto byte = unicode_to_cp437(c)) keys.emplace_back(1, static_cast<char>(*byte));
    }
    return keys;
}

void KeyTranslator::focus_lost() {
    swallow_text_ = false;
    composing_ = false;
    composed_ = 0;
}

}  // namespace mustrina
