// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/web_keys.h"

#include <optional>

#include "platform/cp437.h"

namespace mustrina {

namespace {

// The browser's modifier keys by what they mean, whatever their place.
bool is_modifier_meaning(std::string_view key) {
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

// The Latin letter the layout makes of the key, for Ctrl and Alt.
std::optional<char> layout_letter(std::string_view key) {
    const auto c = typed_character(key);
    if (c && *c >= 'a' && *c <= 'z') return static_cast<char>(*c);
    if (c && *c >= 'A' && *c <= 'Z') return static_cast<char>(*c - 'A' + 'a');
    return std::nullopt;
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
    // Only the left Alt is Alt: the right one is AltGr on the layouts that type umlauts with
    // it, and there the character is the key's meaning. Browsers on some systems report AltGr
    // as Ctrl and Alt together.
    const bool altgr = mods.altgr || (right_alt_ && !left_alt_ && mods.alt);
    const bool alt = mods.alt && !altgr;
    const bool modifier = is_modifier_meaning(key);

    if (!modifier && code == "PrintScreen") {
        if (!repeat) r.shortcut = WebKeyResult::Shortcut::Screenshot;
        return r;
    }
    if (!modifier && (code == "Enter" || code == "NumpadEnter") && alt) {
        if (!repeat) r.shortcut = WebKeyResult::Shortcut::ToggleFullscreen;
        return r;
    }
    // The browser has applied NumLock and Shift to the keypad already: a digit or decimal sign
    // is what the key means, anything else ("Home", "ArrowUp", "Clear") is its cursor key.
    const PcKeyResult pc =
        keyboard_.key_down({.place = code,
                            .letter = layout_letter(key),
                            .shift = mods.shift,
                            .ctrl = mods.ctrl && !altgr,
                            .alt = alt,
                            .repeat = repeat,
                            .keypad_types_digit = typed_character(key).has_value(),
                            .modifier = modifier});
    r.press = pc.press;
    // A typing key, alone or with Shift or AltGr: its character, if code page 437 has it.
    r.key = pc.layout_types ? text_key(key) : pc.key;
    return r;
}

KeyString WebKeyTranslator::key_up(std::string_view code) {
    if (code == "AltRight") right_alt_ = false;
    if (code == "AltLeft") left_alt_ = false;
    return keyboard_.key_up(code);
}

void WebKeyTranslator::focus_lost() {
    left_alt_ = right_alt_ = false;
    keyboard_.focus_lost();
}

}  // namespace mustrina
