// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "extras/intro.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/failure.h"
#include "platform/numeric.h"

namespace mustrina {

namespace {

// The text page, rows 1..17: every non-empty row is 75 characters, blanks included.
constexpr std::array<std::string_view, 17> kPage = {
    "",
    "",
    "                           *******  MUSTRINA  *******                      ",
    "",
    "      Mit dem Programm können tausende verschiedene  Muster erzeugt werden.",
    "      Schon durch kleine Änderungen von  X, Y, B, H, S  ergeben sich völlig",
    "      andere Muster. Aber auch die Farbwerte bereiten viele Überraschungen.",
    "",
    "      ·······  Und wem 10000 Muster noch nicht reichen :            ·······",
    "      ·······           Es gibt ein kleines Geheimnis zu entdecken! ·······",
    "",
    "                                                                           ",
    "                                                                           ",
    "",
    "      Alle (!) Muster werden durch Eingabe ihrer Werte exakt reproduzierbar",
    "",
    "                                                      Weiter mit bel. Taste",
};

// Green with a light-green and brown motif; rows of four bytes, one per colour bit.
constexpr unsigned char kIntroTile[32] = {
    0, 255, 0,  108,  //
    0, 255, 68, 170,  //
    0, 255, 0,  198,  //
    0, 255, 0,  1,    //
    0, 255, 0,  198,  //
    0, 255, 68, 170,  //
    0, 255, 0,  108,  //
    0, 255, 0,  16,
};

// Sixteen items of eight digits 0..3; each digit becomes a tile byte of digit x 85.
constexpr std::array<std::string_view, 2> kSwatchTable = {
    "20201010,12202110,20121021,20031003,32003100,11022201,01020201,03000300",
    "03020301,03230313,03330333,02330133,01320231,00320031,00300030,00200010",
};

bool rejected_colour(float col) { return col == 2 || col == 3 || col == 6 || col == 7 || col == 8; }

}  // namespace

void draw_colour_swatches(Machine& m) {
    Draw& d = m.draw;
    std::string tile;  // each swatch's tile, built from its digits
    int k = 0;
    for (std::string_view line : kSwatchTable) {
        std::size_t pos = 0;
        while (pos <= line.size()) {
            std::size_t comma = line.find(',', pos);
            if (comma == std::string_view::npos) comma = line.size();
            const std::string_view item = line.substr(pos, comma - pos);
            pos = comma + 1;
            ++k;
            for (char digit : item) tile += static_cast<char>((digit - '0') * 85);
            const int top = 329 + 7 * k;
            d.draw_box(46, top, 74, top + 7, 8);
            d.tile_fill(48, 332 + 7 * k, tile, 8);
            tile.clear();
            d.draw_box(46, top, 74, top + 7, 0);
        }
    }
}

void run_rosette_animation(Machine& m) {
    Random& rnd = m.random;
    rnd.seed_random(static_cast<double>(m.seconds_since_midnight()));

    // The animation itself has no delay; the rays follow a running schedule on the host clock
    // so that a fast display still shows the rosettes growing. A wait that a key ends returns
    // at once, and a schedule that has fallen far behind (a stalled window) starts afresh
    // rather than racing to catch up.
    Ticks deadline = m.host.now();
    constexpr Ticks kMaxLag = kTicksPerSecond / 10;

    // Every rosette variable is single precision, in every step: some ray lengths depend on it.
    for (;;) {
        float col;
        do col = std::floor(14.0f * rnd.random_unit()) + 1.0f;
        while (rejected_colour(col));
        const float k = std::floor(5.0f * rnd.random_unit()) + 3.0f;
        const float q = 57.295f / k;
        const float cx = 190.0f * rnd.random_unit() + 375.0f;
        const float cy = 44.0f * rnd.random_unit() + 370.0f;
        std::string colour_command = "C";
        colour_command += number_text(col);

        KeyString key;
        for (float a = 0.0f; a <= 360.0f; a += 3.0f) {
            // Kept as separate statements so that no compiler fuses them into one rounding.
            const float angle = a / q;
            const float sine = std::sin(angle);
            const float scaled = 15.0f * sine;
            const float length = std::floor(scaled + 20.0f);

            m.draw.set_point(round_half_even(cx), round_half_even(cy), 0);
            std::string commands = colour_command;
            commands += 'R';
            commands += number_text(length);
            commands += "ta";
            commands += number_text(a);
            m.draw.turtle_draw(commands);

            deadline += kRayInterval;
            const Ticks now = m.host.now();
            if (deadline < now - kMaxLag) deadline = now;
            m.host.wait_until(deadline, true);

            key = m.keyboard.poll_key();
            if (!key.empty()) break;
        }
        if (key.empty()) continue;
        if (key == "\x1b") throw ProgramEnd{};
        return;
    }
}

void show_intro(Machine& m) {
    Screen& s = m.screen;
    Draw& d = m.draw;
    s.clear_screen();
    s.set_text_colour(10);
    for (std::string_view line : kPage) s.print_line(cp437(line));

    d.draw_box(0, 0, 639, 479, 8);
    d.draw_box(35, 20, 605, 305, 8);
    d.draw_box(335, 330, 605, 455, 8);
    d.draw_box(35, 330, 85, 455, 8);
    d.tile_fill(25, 100, std::string_view(reinterpret_cast<const char*>(kIntroTile), 32), 8);

    draw_colour_swatches(m);
    run_rosette_animation(m);
}

}  // namespace mustrina
