// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's keyboard as a PC keyboard: a key-down's `code` (the key's place) and `key` (what
// it means in the current layout) become key strings. Extended and control keys come from the
// place, printable characters from the meaning (converted to code page 437). The PC keyboard's
// rules are pc_keyboard.h's, which take the browser's code names as they are; this keeps which
// Alt key is held, since the right one is AltGr on many layouts.
#pragma once

#include <string_view>

#include "host/keys/pc_keyboard.h"
#include "platform/input.h"

namespace mustrina {

struct WebKeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altgr = false;  // the browser's AltGraph state
};

// What one key-down asks for.
struct WebKeyResult {
    enum class Shortcut { None, Screenshot, ToggleFullscreen };
    bool press = false;  // a key press: it ends pause_for_key, a modifier alone included
    KeyString key;       // the key string to queue, if any
    Shortcut shortcut = Shortcut::None;  // the page's own keys, never seen by the program
};

class WebKeyTranslator {
public:
    WebKeyResult key_down(std::string_view code, std::string_view key, WebKeyModifiers mods,
                          bool repeat);
    // Releasing the left Alt finishes a character code typed on the keypad.
    KeyString key_up(std::string_view code);
    // Keys held when the page lost the focus will not report their release.
    void focus_lost();

private:
    PcKeyboard keyboard_;
    bool left_alt_ = false;
    bool right_alt_ = false;
};

}  // namespace mustrina
