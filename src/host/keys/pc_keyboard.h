// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The PC keyboard's rules, the same for every host: which key codes a key gives with Shift, Ctrl
// and Alt, the keypad's digits and cursor keys, and a character code composed with Alt on the
// keypad. A host names each key by its place on the keyboard (the W3C's key code names: "KeyA",
// "Digit1", "Numpad7", "ArrowUp", "AltLeft") and says which character the layout gives it; it
// keeps only the mapping of its own key codes to those names, and its own shortcuts.
#pragma once

#include <optional>
#include <string_view>

#include "platform/input.h"

namespace mustrina {

struct PcKeyDown {
    std::string_view place;      // the key's place: "KeyA", "Numpad7", "Escape" ...
    std::optional<char> letter;  // 'a'..'z' when the layout makes the key a Latin letter
    bool shift = false;
    bool ctrl = false;  // not while AltGr is held
    bool alt = false;   // the left Alt only: the right one is AltGr on many layouts
    bool repeat = false;
    bool keypad_types_digit = false;  // NumLock on (Shift inverts it): the keypad types digits
    bool modifier = false;            // the host knows the key for a modifier by other means
};

struct PcKeyResult {
    bool press = false;  // a key press: it ends pause_for_key, a modifier alone included
    KeyString key;       // the key string to queue, if any
    // The key types the character that the layout gives it (the host's text event or the key's
    // meaning): nothing is decided here.
    bool layout_types = false;
    bool modifier = false;
};

class PcKeyboard {
public:
    PcKeyResult key_down(const PcKeyDown& down);
    // Releasing the left Alt finishes a character code typed on the keypad (empty for none, or
    // for code 0).
    KeyString key_up(std::string_view place);
    // Keys held when the window or page lost the focus will not report their release.
    void focus_lost();

private:
    bool composing_ = false;
    int composed_ = 0;
};

}  // namespace mustrina
