// mustrina in a web page: the program on the browser host, started with the pattern that the
// page's address carries once the intro is left; the address follows the values as they change.
// The page reads the state, the screen and the sound log through the functions below.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>

#include "engine/program.h"
#include "host/web/web_host.h"
#include "pattern/recipe.h"
#include "pattern/state_json.h"
#include "pattern/web_address.h"
#include "platform/font.h"

extern "C" {
// The address's fragment without its "#" (malloc'd; the caller frees it).
char* web_page_address();
void web_page_set_address(const char* fragment);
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
    std::string sound_log;
    std::string reply;  // the last text handed to the page
};

WebEdition* g_web = nullptr;

void follow_address() {
    if (!g_web->started) return;
    std::string now = pattern_address(g_web->program->state());
    if (now == g_web->address) return;
    g_web->address = std::move(now);
    web_page_set_address(g_web->address.c_str());
}

}  // namespace

int main() {
    g_web = new WebEdition;
    WebEdition& web = *g_web;

    char* fragment = web_page_address();
    const PatternAddress given = read_pattern_address(fragment ? fragment : "");
    std::free(fragment);
    for (const std::string& line : given.ignored)
        std::fprintf(stderr, "mustrina: address: %s\n", line.c_str());

    ProgramOptions options;
    options.after_start_up = [given](Program& program) {
        if (!given.empty()) start_pattern(program, pattern_setup(program, given));
        g_web->started = true;
    };
    web.program = new Program(web.machine, options);
    web.host.on_yield = follow_address;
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
// its keyword, "1" for iTXt or "0" for tEXt, and its text, parted by byte 31; chunks by byte 30.
EMSCRIPTEN_KEEPALIVE const char* web_picture_texts() {
    if (!g_web || !g_web->program) return "";
    g_web->reply.clear();
    for (const PngText& t : picture_texts(g_web->program->state(),
                                          std::string("mustrina (web) ") + MUSTRINA_VERSION)) {
        if (!g_web->reply.empty()) g_web->reply += '\x1e';
        g_web->reply += t.keyword + '\x1f' + (t.utf8 ? "1" : "0") + '\x1f' + t.text;
    }
    return g_web->reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* web_pattern_address() {
    if (!g_web || !g_web->program) return "";
    g_web->reply = pattern_address(g_web->program->state());
    return g_web->reply.c_str();
}

}  // extern "C"
