// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/sdl_keys.h"

#include "platform/cp437.h"

namespace mustrina {

namespace {

// Turns SDL's key events into key strings and host shortcuts. A key-down is first checked against
// the shortcuts, and only what is left goes to the PC keyboard's rules under its place name.
// Whether a key's character comes from the key-down or from the text event after it is settled by
// one flag, swallow_text_: key_down sets it, text uses it up and focus_lost clears it. So events
// must be passed in the order SDL reports them, each key-down before its text.
struct ScanPlace {
    SDL_Scancode scancode;
    std::string_view place;
};

// SDL's scan codes by the names of their places on the keyboard, which the PC keyboard's rules
// take.
constexpr ScanPlace kPlaces[] = {
    {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_UP, "ArrowUp"},
    {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_DELETE, "Delete"},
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
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
    {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
    {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
    {SDL_SCANCODE_KP_0, "Numpad0"},
    {SDL_SCANCODE_KP_1, "Numpad1"},
    {SDL_SCANCODE_KP_2, "Numpad2"},
    {SDL_SCANCODE_KP_3, "Numpad3"},
    {SDL_SCANCODE_KP_4, "Numpad4"},
    {SDL_SCANCODE_KP_5, "Numpad5"},
    {SDL_SCANCODE_KP_6, "Numpad6"},
    {SDL_SCANCODE_KP_7, "Numpad7"},
    {SDL_SCANCODE_KP_8, "Numpad8"},
    {SDL_SCANCODE_KP_9, "Numpad9"},
    {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_A, "KeyA"},
    {SDL_SCANCODE_B, "KeyB"},
    {SDL_SCANCODE_C, "KeyC"},
    {SDL_SCANCODE_D, "KeyD"},
    {SDL_SCANCODE_E, "KeyE"},
    {SDL_SCANCODE_F, "KeyF"},
    {SDL_SCANCODE_G, "KeyG"},
    {SDL_SCANCODE_H, "KeyH"},
    {SDL_SCANCODE_I, "KeyI"},
    {SDL_SCANCODE_J, "KeyJ"},
    {SDL_SCANCODE_K, "KeyK"},
    {SDL_SCANCODE_L, "KeyL"},
    {SDL_SCANCODE_M, "KeyM"},
    {SDL_SCANCODE_N, "KeyN"},
    {SDL_SCANCODE_O, "KeyO"},
    {SDL_SCANCODE_P, "KeyP"},
    {SDL_SCANCODE_Q, "KeyQ"},
    {SDL_SCANCODE_R, "KeyR"},
    {SDL_SCANCODE_S, "KeyS"},
    {SDL_SCANCODE_T, "KeyT"},
    {SDL_SCANCODE_U, "KeyU"},
    {SDL_SCANCODE_V, "KeyV"},
    {SDL_SCANCODE_W, "KeyW"},
    {SDL_SCANCODE_X, "KeyX"},
    {SDL_SCANCODE_Y, "KeyY"},
    {SDL_SCANCODE_Z, "KeyZ"},
    {SDL_SCANCODE_0, "Digit0"},
    {SDL_SCANCODE_1, "Digit1"},
    {SDL_SCANCODE_2, "Digit2"},
    {SDL_SCANCODE_3, "Digit3"},
    {SDL_SCANCODE_4, "Digit4"},
    {SDL_SCANCODE_5, "Digit5"},
    {SDL_SCANCODE_6, "Digit6"},
    {SDL_SCANCODE_7, "Digit7"},
    {SDL_SCANCODE_8, "Digit8"},
    {SDL_SCANCODE_9, "Digit9"},
    {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equal"},
    {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_NONUSHASH, "IntlHash"},
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
    {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
    {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"},
    {SDL_SCANCODE_RCTRL, "ControlRight"},
    {SDL_SCANCODE_LALT, "AltLeft"},
    {SDL_SCANCODE_RALT, "AltRight"},
    {SDL_SCANCODE_LGUI, "MetaLeft"},
    {SDL_SCANCODE_RGUI, "MetaRight"},
    {SDL_SCANCODE_MODE, "AltGraph"},
    {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
};

// A linear search, with SDL_SCANCODE_KP_7 giving "Numpad7". A key that is not in the table gives
// an empty place. The views point to string literals, so they stay valid after the call.
std::string_view place_of(SDL_Scancode sc) {
    for (const ScanPlace& p : kPlaces)
        if (p.scancode == sc) return p.place;
    return {};
}

}  // namespace

KeyDownResult KeyTranslator::key_down(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod, bool repeat) {
    KeyDownResult r;
    // A mark may be left from a key that brought no text event, such as an arrow; kept, it would
    // drop this key's character.
    swallow_text_ = false;
    const bool shift = (mod & KMOD_SHIFT) != 0;

    // Scroll Lock, and Shift+Print Screen for keyboards without it, start and stop a recording;
    // the PC's own program never saw either as a key.
    if (sc == SDL_SCANCODE_SCROLLLOCK ||
        ((sc == SDL_SCANCODE_PRINTSCREEN || sc == SDL_SCANCODE_SYSREQ) && shift)) {
        // Set before the test for repeat, so that a held key's repeats are swallowed too.
        swallow_text_ = true;
        // A held key sends repeated key-downs; acting on each would switch the recording on and
        // off in turn.
        if (!repeat) r.shortcut = KeyDownResult::Shortcut::ToggleRecording;
        return r;
    }
    // Print Screen with Shift has already returned above, so this is the key without Shift; the
    // two tests must stay in this order.
    if (sc == SDL_SCANCODE_PRINTSCREEN || sc == SDL_SCANCODE_SYSREQ) {
        swallow_text_ = true;
        if (!repeat) r.shortcut = KeyDownResult::Shortcut::Screenshot;
        return r;
    }
    // Either Alt counts here, unlike the alt passed on below, which is the left one only.
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        swallow_text_ = true;
        if (!repeat) r.shortcut = KeyDownResult::Shortcut::ToggleFullscreen;
        return r;
    }
    std::optional<char> letter;
    // The letter follows the layout, not the place: on a German keyboard the key at KeyY gives
    // 'z'. SDL's letter codes are consecutive, so SDLK_c is 2 past SDLK_a and gives 'c'. Other
    // keys leave it unset.
    if (sym >= SDLK_a && sym <= SDLK_z) letter = static_cast<char>('a' + (sym - SDLK_a));
    // For the keypad, NumLock alone or Shift alone types digits; both together or neither do not.
    const PcKeyDown down{.place = place_of(sc),
                         .letter = letter,
                         .shift = shift,
                         .ctrl = (mod & KMOD_CTRL) != 0,
                         // The right Alt is AltGr on the layouts that type umlauts with it, and
                         // there the characters come from the text event.
                         .alt = (mod & KMOD_LALT) != 0,
                         .repeat = repeat,
                         // Shift inverts NumLock, as on the PC.
                         .keypad_types_digit = ((mod & KMOD_NUM) != 0) != shift,
                         .modifier = false};
    const PcKeyResult pc = keyboard_.key_down(down);
    r.press = pc.press;
    r.key = pc.key;
    // A character comes as the text event that follows; any other key swallows it.
    swallow_text_ = !pc.layout_types && !pc.modifier;
    return r;
}

// Leaves swallow_text_ as it is, so a release that comes between a key-down and its text does not
// let the text through.
KeyString KeyTranslator::key_up(SDL_Scancode sc) { return keyboard_.key_up(place_of(sc)); }

std::vector<KeyString> KeyTranslator::text(std::string_view utf8) {
    std::vector<KeyString> keys;
    if (swallow_text_) {
        // The mark holds for one text event only; later text without a key-down of its own gets
        // through.
        swallow_text_ = false;
        return keys;
    }
    const auto chars = decode_utf8(utf8);
    // Text that cannot be decoded is dropped whole, not just its bad part.
    if (!chars) return keys;
    for (char32_t c : *chars) {
        if (c < 32 || c == 127) continue;
        // For example, U+00FC (ü) becomes the single byte 0x81. Bytes above 127 can be negative as
        // char.
        if (const auto byte = unicode_to_cp437(c)) keys.emplace_back(1, static_cast<char>(*byte));
    }
    return keys;
}

void KeyTranslator::focus_lost() {
    // Text typed after the focus returns must not be dropped for a key pressed before it was lost.
    swallow_text_ = false;
    keyboard_.focus_lost();
}

}  // namespace mustrina
