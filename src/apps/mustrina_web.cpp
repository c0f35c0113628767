// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// mustrina in a web page: the program on the browser host, started with the pattern that the
// page's address carries once the intro is left; the address follows the values as they change.
// The page reads the state, the screen and the sound log through the functions below.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/program.h"
#include "host/web/web_host.h"
#include "pattern/recipe.h"
#include "pattern/state_json.h"
#include "pattern/web_address.h"
#include "platform/cp437.h"
#include "platform/font.h"
#include "run/script.h"

extern "C" {
// The address's fragment without its "#" (malloc'd; the caller frees it).
char* web_page_address();
// The values changed: the address shows them, as a new history entry when `push` is set.
void web_page_set_address(const char* fragment, int push);
// The values that the page's controls show until the program writes its own.
void web_page_show_values(const char* fragment);
// A pattern that the page asked for has started (its first pass comes next).
void web_page_pattern_started();
// The program has ended; `error` is empty when it ended as it should.
void web_page_ended(const char* error);
}

using namespace mustrina;

namespace {

// The page keeps the program for its whole life: the state can still be read after the end.
struct WebEdition {
    WebHost host;
    WebPrinter printer;
    Machine machine{host, &printer};
    Program* program = nullptr;
    bool started = false;
    std::string address;
    // The pattern of the work area when the address was last written: when it changes, a new
    // pattern has started and gets its own history entry.
    std::string drawn_address;
    // A pattern given from outside (the page's controls, an edited address, Back and Forward),
    // started between passes once the program is in its loop.
    std::optional<PatternAddress> wanted;
    // It came from the browser's history, which already has its entry.
    bool wanted_from_history = false;
    bool next_from_history = true;  // the address that the page was opened with
    std::string sound_log;
    std::string reply;  // the last text handed to the page
};

WebEdition* g_web = nullptr;

void follow_address() {
    if (!g_web->started) return;
    const ProgramState& st = g_web->program->state();
    std::string now = pattern_address(st);
    if (now == g_web->address) return;
    PatternSetup drawn{.values = st.drawn.values,
                       .mirror = st.drawn.mirror_on == 1,
                       .colour_off = st.drawn.colour_off == 1};
    if (drawn.colour_off) {
        drawn.values.i = st.drawn.saved_i;
        drawn.values.a = st.drawn.saved_a;
    }
    std::string drawn_now = pattern_address(drawn);
    const bool push = drawn_now != g_web->drawn_address && !g_web->next_from_history;
    g_web->next_from_history = false;
    g_web->address = std::move(now);
    g_web->drawn_address = std::move(drawn_now);
    web_page_set_address(g_web->address.c_str(), push ? 1 : 0);
}

void start_wanted() {
    if (!g_web->wanted) return;
    const PatternAddress wanted = std::move(*g_web->wanted);
    g_web->wanted.reset();
    g_web->next_from_history = g_web->wanted_from_history;
    start_pattern_between_passes(*g_web->program, wanted);
    web_page_pattern_started();
}

}  // namespace

int main() {
    g_web = new WebEdition;
    WebEdition& web = *g_web;

    char* fragment = web_page_address();
    PatternAddress given = read_pattern_address(fragment ? fragment : "");
    std::free(fragment);
    for (const std::string& line : given.ignored)
        std::fprintf(stderr, "mustrina: address: %s\n", line.c_str());
    // The program's defaults with the address's values, until the program has its own.
    web_page_show_values(pattern_address(pattern_setup(PatternSetup{}, given)).c_str());
    web.wanted = std::move(given);
    web.wanted_from_history = true;

    ProgramOptions options;
    options.after_start_up = [](Program& program) {
        // The address's pattern, or the one that the page's controls or an edited address asked
        // for while the intro ran.
        if (g_web->wanted && !g_web->wanted->empty())
            start_pattern(program, pattern_setup(program, *g_web->wanted));
        g_web->next_from_history = g_web->wanted_from_history;
        g_web->wanted.reset();
        g_web->started = true;
    };
    web.program = new Program(web.machine, options);
    web.host.on_yield = follow_address;
    web.host.between_passes = start_wanted;
    web.host.on_tone = [](const TonePart& part) {
        char line[64];
        std::snprintf(line, sizeof line, "%.6f %d %d\n", seconds_from_ticks(part.start),
                      part.frequency, part.periods);
        g_web->sound_log += line;
    };

    std::string error;
    try {
        web.program->run();
    } catch (const std::exception& e) {
        error = e.what();
    }
    follow_address();
    web.host.finish();
    web_page_ended(error.c_str());
    return 0;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* web_state() {
    if (!g_web || !g_web->program) return "";
    g_web->reply = state_json(g_web->program->state());
    return g_web->reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_screen() {
    return g_web ? g_web->machine.screen.pixels() : nullptr;
}

EMSCRIPTEN_KEEPALIVE const char* web_sound_log() { return g_web ? g_web->sound_log.c_str() : ""; }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_font() { return &kFont8x16[0][0]; }

// The text chunks that a saved picture carries (its recipe), as the tools write them: each chunk
// its keyword, "1" for iTXt or "0" for tEXt, and its text (UTF-8), parted by byte 31; chunks by
// byte 30.
EMSCRIPTEN_KEEPALIVE const char* web_picture_texts() {
    if (!g_web || !g_web->program) return "";
    g_web->reply.clear();
    for (const PngText& t : picture_texts(g_web->program->state(),
                                          std::string("mustrina (web) ") + MUSTRINA_VERSION)) {
        if (!g_web->reply.empty()) g_web->reply += '\x1e';
        // Always UTF-8 on the way to the page, which writes a tEXt chunk's text as Latin-1 again.
        g_web->reply += t.keyword + '\x1f' + (t.utf8 ? "1" : "0") + '\x1f' +
                        (t.utf8 ? t.text : latin1_to_utf8(t.text));
    }
    return g_web->reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* web_pattern_address() {
    if (!g_web || !g_web->program) return "";
    g_web->reply = pattern_address(g_web->program->state());
    return g_web->reply.c_str();
}

// A pattern to start as soon as the program is between two passes: `fragment` in the address's
// form; `explored` when it comes from the page's controls (then each value is corrected as the
// dialog corrects it), else from the browser's address or history. Returns the pattern's
// address as it will stand (for the controls to show).
EMSCRIPTEN_KEEPALIVE const char* web_start_pattern(const char* fragment, int explored) {
    if (!g_web || !g_web->program) return "";
    PatternAddress wanted =
        explored ? read_explorer_values(fragment) : read_pattern_address(fragment);
    for (const std::string& line : wanted.ignored)
        std::fprintf(stderr, "mustrina: address: %s\n", line.c_str());
    g_web->reply = pattern_address(pattern_setup(*g_web->program, wanted));
    g_web->wanted = std::move(wanted);
    g_web->wanted_from_history = explored == 0;
    g_web->host.want_between_passes();
    return g_web->reply.c_str();
}

// What the program does now: 0 start-up, 1 the intro, 2 the passes, 3 the dialog, 4 a wait for
// any key (a panel, the pause, the error panel).
EMSCRIPTEN_KEEPALIVE int web_activity() {
    return g_web && g_web->program ? static_cast<int>(g_web->program->activity()) : 0;
}

// A tap on the screen: Enter where the program waits for any key (the intro, the panels, the
// pause); nothing elsewhere. Returns 1 when the key was given.
EMSCRIPTEN_KEEPALIVE int web_tap() {
    if (!g_web || !g_web->program) return 0;
    const Activity a = g_web->program->activity();
    if (a != Activity::Intro && a != Activity::KeyWait) return 0;
    if (!g_web->host.waiting_for_key()) return 0;
    g_web->host.press_key("\r");
    return 1;
}

// A key named as mustrina-replay's scripts name it ("Esc", "F1", "Up", "p"); 1 when it was
// pressed, 0 for a name that is no key.
EMSCRIPTEN_KEEPALIVE int web_named_key(const char* name) {
    if (!g_web) return 0;
    try {
        g_web->host.press_key(parse_key_name(name));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "mustrina: %s\n", e.what());
        return 0;
    }
    return 1;
}

// Text typed on a device's own keyboard: each character that code page 437 has becomes its key,
// as mustrina-replay's "type" gives it. Returns the number of keys pressed.
EMSCRIPTEN_KEEPALIVE int web_type_text(const char* utf8) {
    if (!g_web) return 0;
    int pressed = 0;
    std::string_view rest(utf8);
    while (!rest.empty()) {
        // One UTF-8 sequence at a time.
        std::size_t n = 1;
        while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
        const std::string one(rest.substr(0, n));
        rest.remove_prefix(n);
        const auto byte = utf8_to_cp437(one == "\n" ? "\r" : one);
        if (!byte || byte->size() != 1) continue;
        g_web->host.press_key(*byte);
        ++pressed;
    }
    return pressed;
}

// Printed bytes as the text that they show (UTF-8), for the page that the print view shows.
EMSCRIPTEN_KEEPALIVE const char* web_printed_text(const char* bytes, int count) {
    if (!g_web) return "";
    g_web->reply = cp437_to_utf8(std::string_view(bytes, static_cast<std::size_t>(count)));
    return g_web->reply.c_str();
}

// The ranges of the values, for the page's controls (JSON).
EMSCRIPTEN_KEEPALIVE const char* web_value_ranges() {
    static const std::string ranges = value_ranges_json();
    return ranges.c_str();
}

}  // extern "C"
