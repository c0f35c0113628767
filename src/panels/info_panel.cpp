// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "panels/info_panel.h"

#include "panels/bevelled_frame.h"
#include "platform/cp437.h"

namespace mustrina {

namespace {

// Both corners belong to the panel, which is therefore 503 - 133 + 1 = 371 pixels wide and 221
// high.
constexpr int kX1 = 133, kY1 = 92, kX2 = 503, kY2 = 312;
constexpr int kTextCol = 20;
constexpr std::size_t kLineWidth = 43;
constexpr std::size_t kIndent = 7;
// The Enter-key symbol at column 60 covers the last three columns of the third line.
constexpr std::size_t kSymbolCol = 60;
constexpr std::size_t kTextRoom = kLineWidth - kIndent;
// 60 - 20 - 7 = 33 characters, so the longest third line ends at column 59; the other two lines
// have room for 43 - 7 = 36.
constexpr std::size_t kTextRoomBeforeSymbol = kSymbolCol - kTextCol - kIndent;

}  // namespace

const InfoContact& info_contact() {
    static const InfoContact contact;
    return contact;
}

std::string contact_line(std::string_view utf8_text, std::size_t max_text) {
    std::string text = cp437(utf8_text);
    // The cut comes after the conversion, when one byte is one character; cutting the UTF-8 could
    // split an umlaut.
    if (text.size() > max_text) text.resize(max_text);
    std::string line(kIndent, ' ');
    line += text;
    // Pads a short line and also cuts a long one, so a max_text above 36 gains nothing.
    line.resize(kLineWidth, ' ');
    return line;
}

void show_info_panel(Machine& m) {
    Screen& s = m.screen;
    Draw& d = m.draw;

    const int row = s.cursor_row();
    const int col = s.cursor_col();
    ImageStore image(rect_image_bytes(kX2 - kX1 + 1, kY2 - kY1 + 1));  // for this showing only
    // Must come before the frame is drawn, or closing would put back the panel itself.
    d.save_rect(kX1, kY1, kX2, kY2, image);

    const int colour = m.random_frame_colour();
    // Thickness 6 gives seven lines an edge, as the frame counts from 0 to 6 inclusive.
    draw_bevelled_frame(d, kX1, kY1, kX2, kY2, 6, static_cast<float>(colour));

    const InfoContact& contact = info_contact();
    s.set_text_colour(11);
    s.set_cursor(8, kTextCol);
    s.print_text(cp437("     Anfragen oder Sonderwünsche an...     "));
    s.set_cursor(14, kTextCol);
    s.print_text(contact_line(contact.name, kTextRoom));
    s.set_cursor(16, kTextCol);
    s.print_text(contact_line(contact.street, kTextRoom));
    s.set_cursor(18, kTextCol);
    s.print_text(contact_line(contact.town, kTextRoomBeforeSymbol));
    // The padding of the third line has just blanked columns 60 to 62, so the symbol has to follow
    // it.
    s.set_cursor(18, static_cast<int>(kSymbolCol));
    s.print_text("\xDA\xC4\xC4");  // ┌──
    s.set_cursor(19, static_cast<int>(kSymbolCol));
    s.print_text("\xB3\x11\xBC");  // │◄╝

    m.keyboard.wait_key();  // one key closes the panel and is used up

    d.put_rect(kX1, kY1, image.image(), PutMode::Pset);
    s.set_cursor(row, col);
    s.set_text_colour(7);
}

}  // namespace mustrina
