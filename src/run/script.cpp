// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "run/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "host/keys/pc_keys.h"
#include "host/terminal_text.h"
#include "platform/cp437.h"

namespace mustrina {

namespace {

// Turns the text of a key script into a list of commands, one for each line that is neither blank
// nor a comment. The parser cuts off a line, picks the command by its first word and hands the
// argument to the readers for seconds, key names or typed text. Those report a bad value as
// std::invalid_argument without knowing the line; the parser catches that and throws a ScriptError
// carrying the line number. The sum of the waits and the line of an open recording carry over from
// line to line.
bool equal_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char, which bytes above 127 can
    // be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int parse_int(std::string_view text, int lo, int hi, const char* what) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" fails although 12 was read. A value too large for
    // int fails through ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        throw std::invalid_argument(std::string(what) + " needs a number " + std::to_string(lo) +
                                    ".." + std::to_string(hi) + ", not '" + std::string(text) +
                                    "'");
    return value;
}

// The result is a view into the same characters, valid only as long as the source text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

ScriptError::ScriptError(int line_number, const std::string& message)
    : std::runtime_error(one_line("line " + std::to_string(line_number) + ": " + message)),
      line(line_number) {}

// Forms are tried in a fixed order: "byte N", "ext N", one modifier prefix, a named key, and last
// a single character. "byte 65" gives the one-byte key "A". The words byte and ext must be in
// lower case, while modifiers and key names match in either case.
KeyString parse_key_name(std::string_view name) {
    if (name.substr(0, 5) == "byte ")
        return KeyString(1, static_cast<char>(parse_int(trim(name.substr(5)), 0, 255, "byte")));
    if (name.substr(0, 4) == "ext ")
        return extended_key(parse_int(trim(name.substr(4)), 0, 255, "ext"));

    enum class Mod { None, Shift, Ctrl, Alt } mod = Mod::None;
    std::string_view base = name;
    for (auto [prefix, m] :
         {std::pair{"Shift+", Mod::Shift}, {"Ctrl+", Mod::Ctrl}, {"Alt+", Mod::Alt}}) {
        const std::string_view p = prefix;
        // Something must follow the prefix, so a bare "Ctrl+" is not taken as a modifier. Only one
        // prefix is removed; a second stays part of the name.
        if (base.size() > p.size() && equal_ci(base.substr(0, p.size()), p)) {
            mod = m;
            base.remove_prefix(p.size());
            break;
        }
    }
    for (const PcKey& key : kPcNamedKeys) {
        if (!equal_ci(base, key.name)) continue;
        const int code = mod == Mod::None    ? key.plain
                         : mod == Mod::Shift ? key.shift
                         : mod == Mod::Ctrl  ? key.ctrl
                                             : key.alt;
        return pc_code_key(code);
    }

    // Length is checked after conversion, so a character of several UTF-8 bytes, such as "é",
    // still counts as one key.
    const auto bytes = utf8_to_cp437(base);
    if (!bytes || bytes->size() != 1)
        throw std::invalid_argument("unknown key '" + std::string(name) + "'");
    const unsigned char c = static_cast<unsigned char>((*bytes)[0]);
    // The limit of 128 holds letters to ASCII whatever the locale, which keeps the alphabet index
    // below within 0..25.
    const bool letter = std::isalpha(c) != 0 && c < 128;
    const bool digit = c >= '0' && c <= '9';
    switch (mod) {
        case Mod::None:
            return *bytes;
        case Mod::Shift:
            // Shift works on letters alone here; a shifted digit or sign is written as the
            // character it produces.
            if (letter) return KeyString(1, static_cast<char>(std::toupper(c)));
            break;
        case Mod::Ctrl:
            // Letters map to the control codes 1..26 in either case: "Ctrl+c" gives 'C' - 'A' + 1
            // = 3. The signs below supply 27 to 31, and 2 or @ gives an extended key instead of a
            // byte.
            if (letter) return KeyString(1, static_cast<char>(std::toupper(c) - 'A' + 1));
            if (c == '2' || c == '@') return extended_key(3);
            if (c == '6' || c == '^') return KeyString(1, 30);
            if (c == '[') return KeyString(1, 27);
            if (c == '\\') return KeyString(1, 28);
            if (c == ']') return KeyString(1, 29);
            if (c == '-' || c == '_') return KeyString(1, 31);
            break;
        case Mod::Alt:
            if (letter) return extended_key(kPcLetterScan[std::toupper(c) - 'A']);
            if (digit) return extended_key(pc_alt_digit_scan(static_cast<char>(c)));
            if (c == '-') return extended_key(kPcAltMinusScan);
            if (c == '=') return extended_key(kPcAltEqualsScan);
            break;
    }
    // Reached when the character is valid but has no entry under the chosen modifier, as with
    // "Shift+1".
    throw std::invalid_argument("the PC keyboard has no key '" + std::string(name) + "'");
}

// Digits may be missing on one side of the point but not on both: ".5" and "5." pass, "." fails.
// Signs, exponents and blanks are refused because the whole text has to be used up.
Ticks parse_seconds(std::string_view text) {
    std::size_t i = 0;
    Ticks whole = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, any = true) {
        whole = whole * 10 + (text[i] - '0');
        // Checked after each digit, so a long run of digits is stopped before the next
        // multiplication could overflow.
        if (whole > 100'000'000)
            throw std::invalid_argument("too many seconds: '" + std::string(text) + "'");
    }
    Ticks fraction = 0;  // in units of 1e-9 s
    if (i < text.size() && text[i] == '.') {
        ++i;
        Ticks scale = 100'000'000;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, any = true) {
            // The scale falls to 0 after the ninth decimal, so a tenth is refused, even a zero.
            // For ".25" the sum is 2 * 100,000,000 + 5 * 10,000,000 = 250,000,000.
            if (scale == 0)
                throw std::invalid_argument("more than nine decimals: '" + std::string(text) + "'");
            fraction += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    if (!any || i != text.size())
        throw std::invalid_argument("'" + std::string(text) + "' is not a number of seconds");
    // fraction * ticks/s / 1e9, rounded; exact for the hundredths and milliseconds people write.
    const Ticks frac_ticks = (fraction * (kTicksPerSecond / 1000) + 500'000) / 1'000'000;
    return whole * kTicksPerSecond + frac_ticks;
}

std::vector<ScriptCommand> parse_script(std::string_view text) {
    if (text.size() > kMaxScriptBytes) {
        const std::string_view allowed = text.substr(0, kMaxScriptBytes);
        const auto line = 1 + std::count(allowed.begin(), allowed.end(), '\n');
        throw ScriptError(static_cast<int>(line), "the script is longer than " +
                                                      std::to_string(kMaxScriptBytes) + " bytes");
    }
    std::vector<ScriptCommand> commands;
    Ticks total = 0;
    int number = 0;
    int recording_since = 0;  // the line of the record that goes on, or 0
    while (!text.empty() || number == 0) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++number;
        if (line.size() > kMaxScriptLineBytes)
            throw ScriptError(number, "the line is longer than " +
                                          std::to_string(kMaxScriptLineBytes) + " bytes");
        // Removed from the line itself and not just from the trimmed copy, because "type" reads
        // its text from here.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view stripped = trim(line);
        // A "#" starts a comment only at the front of a line; after a command it belongs to the
        // argument.
        if (stripped.empty() || stripped.front() == '#') {
            if (text.empty()) break;
            continue;
        }
        const std::size_t sp = stripped.find_first_of(" \t");
        const std::string_view word = stripped.substr(0, sp);
        // The argument: for "type" the rest of the line after one blank, as typed.
        std::string_view arg =
            sp == std::string_view::npos ? std::string_view{} : stripped.substr(sp + 1);
        ScriptCommand c;
        c.line = number;
        try {
            if (word == "wait") {
                c.kind = ScriptCommand::Kind::Wait;
                c.duration = parse_seconds(trim(arg));
                // Both are at most kMaxScriptTime, so the sum cannot overflow.
                total += c.duration;
                if (total > kMaxScriptTime)
                    throw std::invalid_argument("the waits add up to more than " +
                                                std::to_string(kMaxScriptSeconds) + " seconds");
            } else if (word == "key") {
                c.kind = ScriptCommand::Kind::Keys;
                if (trim(arg).empty()) throw std::invalid_argument("key needs a key name");
                c.keys.push_back(parse_key_name(trim(arg)));
            } else if (word == "type") {
                c.kind = ScriptCommand::Kind::Keys;
                // The raw line is used so that blanks at the end are typed too. The 5 skips the
                // word and one separator: "  type  ab " types " ab ", four keys. For a bare "type"
                // the position lies past the end, hence the test below.
                const std::size_t at = line.find("type") + 5;
                const std::string_view typed =
                    at <= line.size() ? line.substr(at) : std::string_view{};
                const auto bytes = utf8_to_cp437(typed);
                if (!bytes) throw std::invalid_argument("type: a character outside code page 437");
                if (bytes->empty()) throw std::invalid_argument("type needs a text");
                for (char b : *bytes) c.keys.emplace_back(1, b);
            } else if (word == "shot" || word == "state") {
                c.kind = word == "shot" ? ScriptCommand::Kind::Shot : ScriptCommand::Kind::State;
                // Only the ends are trimmed, so a file name may contain blanks.
                c.path = std::string(trim(arg));
                if (c.path.empty())
                    throw std::invalid_argument(std::string(word) + " needs a file name");
            } else if (word == "record") {
                c.kind = ScriptCommand::Kind::Record;
                c.path = std::string(trim(arg));
                if (c.path.empty()) throw std::invalid_argument("record needs a file name");
                // Lines count from 1, which leaves 0 free to mean that no recording goes on.
                if (recording_since)
                    throw std::invalid_argument("record while the recording of line " +
                                                std::to_string(recording_since) +
                                                " goes on: stop it first");
                recording_since = number;
            } else if (word == "stop") {
                c.kind = ScriptCommand::Kind::Stop;
                if (!trim(arg).empty()) throw std::invalid_argument("stop takes nothing after it");
                if (!recording_since)
                    throw std::invalid_argument("stop without a record before it");
                recording_since = 0;
            } else if (word == "end") {
                // Parsing continues past "end", so a faulty line after it still rejects the
                // script, and waits there still count towards the limit.
                c.kind = ScriptCommand::Kind::End;
                if (!trim(arg).empty()) throw std::invalid_argument("end takes nothing after it");
            } else {
                throw std::invalid_argument("unknown command '" + std::string(word) + "'");
            }
        } catch (const std::invalid_argument& e) {
            // Adds the line number that the readers do not know. The command is appended only
            // after this block, so a failed line leaves none behind.
            throw ScriptError(number, e.what());
        }
        commands.push_back(std::move(c));
        if (text.empty()) break;
    }
    return commands;
}

}  // namespace mustrina
