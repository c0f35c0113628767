// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "extras/error_handler.h"

#include <string>

#include "panels/bevelled_frame.h"
#include "platform/failure.h"

namespace mustrina {

// Draws the error box over the current picture, then lets the failure number choose the way out.
// The covered pixels go into panel_store before the box is blanked, and both returning paths paint
// them back from there. The out-of-string-space path throws instead and leaves the box standing.
ErrorResolution show_error_panel(Machine& m, ImageStore& panel_store, int kind,
                                 const std::function<void()>& alarm) {
    Screen& s = m.screen;
    Draw& d = m.draw;
    d.save_rect(133, 102, 503, 137, panel_store);
    d.fill_box(133, 102, 503, 137, 0);
    const int colour = m.random_frame_colour();
    draw_bevelled_frame(d, 133, 102, 503, 137, 6, static_cast<float>(colour));
    alarm();
    s.set_cursor(8, 20);
    s.set_text_colour(13);
    s.print_text("Fehler");
    s.print_number(static_cast<float>(kind));

    if (kind == static_cast<int>(ErrorKind::OutOfStringSpace)) {
        // The panel stays until the program ends.
        s.print_text("    Zuwenig Speicherplatz");
        m.keyboard.pause_for_key(2);
        throw ProgramEnd{};
    }
    if (is_printer_failure(kind)) {
        s.print_text("    Drucker nicht bereit / ok ?");
        const std::string key = m.keyboard.wait_key();
        // Restored after the key but before returning, so a retry starts with the picture whole
        // and a repeated failure saves the picture, not the old panel.
        d.put_rect(133, 102, panel_store.image(), PutMode::Pset);
        return key == "\x1b" ? ErrorResolution::Resume : ErrorResolution::Retry;
    }
    m.sound.play_tone(333, 5);
    d.put_rect(133, 102, panel_store.image(), PutMode::Pset);
    return ErrorResolution::Resume;
}

}  // namespace mustrina
