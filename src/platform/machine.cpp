// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"

#include <cmath>

namespace mustrina {

Machine::Machine(Host& host_, PrinterDevice* printer_device)
    : host(host_),
      draw(screen),
      keyboard(host_, keys),
      sound(host_),
      printer(printer_device ? *printer_device : missing_printer_) {
    screen.set_beep_handler([this] { sound.beep(); });
    host.attach(keys, screen);
    printer.device().attach(&host);
}

Machine::~Machine() {
    // The device may outlive the host (it is closed last, after the window).
    printer.device().attach(nullptr);
}

float Machine::seconds_since_midnight() {
    const std::int64_t hundredths = host.time_of_day_hundredths();
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

int Machine::random_frame_colour() {
    random.seed_random(static_cast<double>(seconds_since_midnight()));
    return static_cast<int>(std::floor(7.0f * random.random_unit())) + 1;
}

}  // namespace mustrina
