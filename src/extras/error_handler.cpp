#include <new>

#include "engine/program.h"
#include "panels/bevelled_frame.h"
#include "platform/failure.h"

namespace mustrina {

namespace {

bool is_printer_failure(int kind) {
    return kind == 24 || kind == 25 || kind == 27 || kind == 57 || kind == 68;
}

}  // namespace

Program::Resolution Program::handle_error(int kind) {
    Screen& s = m_.screen;
    Draw& d = m_.draw;
    d.save_rect(133, 102, 503, 137, error_panel_image_);
    d.fill_box(133, 102, 503, 137, 0);
    const int colour = m_.random_frame_colour();
    draw_bevelled_frame(d, 133, 102, 503, 137, 6, static_cast<float>(colour));
    play_effect(5);
    s.set_cursor(8, 20);
    s.set_text_colour(13);
    s.print_text("Fehler");
    s.print_number(static_cast<float>(kind));

    if (kind == static_cast<int>(ErrorKind::OutOfStringSpace)) {
        // The panel stays until the program ends.
        s.print_text("    Zuwenig Speicherplatz");
        m_.keyboard.pause_for_key(2);
        throw ProgramEnd{};
    }
    if (is_printer_failure(kind)) {
        s.print_text("    Drucker nicht bereit / ok ?");
        const std::string key = m_.keyboard.wait_key();
        d.put_rect(133, 102, error_panel_image_.image(), PutMode::Pset);
        return key == "\x1b" ? Resolution::Resume : Resolution::Retry;
    }
    m_.sound.play_tone(333, 5);
    d.put_rect(133, 102, error_panel_image_.image(), PutMode::Pset);
    return Resolution::Resume;
}

void Program::run_statement(const std::function<void()>& statement) {
    for (;;) {
        int kind;
        try {
            statement();
            return;
        } catch (const Failure& failure) {
            kind = failure.kind;
        } catch (const std::bad_alloc&) {
            kind = static_cast<int>(ErrorKind::OutOfStringSpace);
        }
        // The handler runs outside the catch block, so that the failed statement has fully
        // unwound before the panel is drawn and a retry starts from a clean slate.
        if (handle_error(kind) != Resolution::Retry) throw ResumeLoop{};
    }
}

}  // namespace mustrina
