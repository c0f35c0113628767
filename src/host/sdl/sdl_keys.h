// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The window's keyboard as a PC keyboard: SDL key and text events become key strings. Extended
// and control keys come from the key-down's scan code, printable characters from the text event
// that follows it (converted to code page 437), never both. The PC keyboard's rules are
// pc_keyboard.h's; this maps SDL's scan codes to their places, and keeps whether the next text
// event belongs to a key already delivered.
#pragma once

#include <SDL_keyboard.h>

#include <string_view>
#include <vector>

#include "host/keys/pc_keyboard.h"
#include "platform/input.h"

namespace mustrina {

// What one key-down asks for.
struct KeyDownResult {
    enum class Shortcut { None, Screenshot, ToggleFullscreen, ToggleRecording };
    bool press = false;  // a key press: it ends pause_for_key, a modifier alone included
    KeyString key;       // the key string to queue, if any
    Shortcut shortcut = Shortcut::None;  // the host's own keys, never seen by the program
};

class KeyTranslator {
public:
    // `sym` is the key's meaning in the current layout, `scancode` its place on the keyboard.
    KeyDownResult key_down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, bool repeat);
    // Releasing Alt finishes a character code typed on the keypad.
    KeyString key_up(SDL_Scancode scancode);
    // The characters of a text input event, each as one key; dropped when the key-down that
    // caused it has delivered the key already, or when code page 437 has no such character.
    std::vector<KeyString> text(std::string_view utf8);
    // Keys held when the window lost the focus will not report their release.
    void focus_lost();

private:
    PcKeyboard keyboard_;
    bool swallow_text_ = false;
};

}  // namespace mustrina
