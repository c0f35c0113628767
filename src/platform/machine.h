// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The PC that the program runs on, as one object: screen, drawing, keyboard, clock, random
// numbers, tone generator and printer channel, all on top of one host.
#pragma once

#include "platform/draw.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace mustrina {

class Machine {
public:
    explicit Machine(Host& host, PrinterDevice* printer = nullptr);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host;
    Screen screen;
    Draw draw;
    KeyQueue keys;
    Keyboard keyboard;
    Random random;
    ToneGenerator sound;
    PrinterChannel printer;

    // Time of day in seconds, with hundredths, as a single-precision value.
    float seconds_since_midnight();
    // Reseeds the generator with the time of day and draws a frame colour 1..7.
    int random_frame_colour();

private:
    MissingPrinter missing_printer_;
};

}  // namespace mustrina
