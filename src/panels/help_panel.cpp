// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "panels/help_panel.h"

#include "platform/cp437.h"

namespace mustrina {

namespace {

// The two panels, corners inclusive. The saved rectangles reach a few rows below the frames.
constexpr int kAx1 = 30, kAy1 = 6, kAx2 = 400, kAy2 = 221, kAFrameBottom = 215;
constexpr int kBx1 = 247, kBy1 = 184, kBx2 = 627, kBy2 = 399, kBFrameBottom = 398;
constexpr int kFrameLines = 7;
constexpr int kOuterLines = 3;  // the outer three lines of an edge, the inner four

struct Line {
    int row, col, colour;
    const char* text;  // UTF-8; the characters of code page 437
};

// Key names on the left, the value ranges on the right: fixed text, not the dialog's bounds.
constexpr Line kTexts[] = {
    {2, 7, 11, "Neue Werte holen    Leertaste    Ende: ESC "},
    {3, 7, 3, "Wert nicht ändern   Enter                  "},
    {4, 7, 3, "Muster löschen      Backspace    X  1 - 40 "},
    {5, 7, 3, "Tempo               Cursor ↓ ↑   Y  1 - 40 "},
    {6, 7, 3, "                                 H  0 - 20 "},
    {7, 7, 3, "Farbe ein/aus       F            I  0 - 15 "},
    {8, 7, 3, "Werteliste drucken  D            A  1 - 15 "},
    {9, 7, 3, "Menü an/aus         M            B  1 - 22 "},
    {10, 7, 3, "Klick an/aus        K            S  1 - 22 "},
    {11, 7, 3, "Tips zum Testen     T  "},
    {12, 7, 3, "Pause/Weiter        P  "},
    {14, 57, 2, "MUSTER DRUCKEN: "},
    {16, 34, 2, "Menü ausblenden mit < M >.  Evtl. Tempo der"},
    {17, 34, 2, "Kugel verringern, um mit < P > besser stop-"},
    {18, 34, 2, "pen zu können. Nun mittels < PRINT SCREEN >"},
    {19, 34, 2, "Bild in die Windows-Zwischenablage kopieren."},
    {20, 34, 2, "Es kann jetzt in ein bel. Bildbearbeitungs-"},
    {21, 34, 2, "programm eingefuegt und gedruckt werden.   "},
    {22, 34, 2, "Eine Bearbeitung sollte nur im BMP - Format"},
    {23, 34, 2, "stattfinden, um die Genauigkeit zu erhalten."},
    {24, 34, 10, "   Farbe I=0  /  Farbe A=7   spart Tinte   "},
    {13, 40, 5, "  INFO: I"},
};

// One pass of frame lines: line r runs from (x1 + dx1·r, y1 + dy1·r) to (x2 + dx2·r, y2 + dy2·r).
struct Pass {
    int x1, dx1, y1, dy1, x2, dx2, y2, dy2;
    bool outer_light;  // the outer lines light and the inner dark, or the reverse
};

// The order interlocks the frames like two chain links: B's top lies over A's right edge,
// A's bottom over B's left edge.
constexpr Pass kPasses[] = {
    {kAx1, 1, kAy1, 1, kAx1, 1, kAFrameBottom, -1, true},              // A left
    {kAx2, -1, kAy1, 1, kAx2, -1, kAFrameBottom, -1, false},           // A right
    {kAx1, 1, kAy1, 1, kAx2, -1, kAy1, 1, true},                       // A top
    {kBx1, 1, kBy1, 1, kBx1, 1, kBFrameBottom, -1, true},              // B left
    {kBx2, -1, kBy1, 1, kBx2, -1, kBFrameBottom, -1, false},           // B right
    {kBx1, 1, kBy1, 1, kBx2, -1, kBy1, 1, true},                       // B top
    {kBx1, 1, kBFrameBottom, -1, kBx2, -1, kBFrameBottom, -1, false},  // B bottom
    {kAx1, 1, kAFrameBottom, -1, kAx2, -1, kAFrameBottom, -1, false},  // A bottom
};

}  // namespace

void show_help_panel(Machine& m) {
    Screen& s = m.screen;
    Draw& d = m.draw;

    const int row = s.cursor_row();
    const int col = s.cursor_col();
    // Stores for this showing only, just large enough for their rectangles.
    ImageStore image_a(rect_image_bytes(kAx2 - kAx1 + 1, kAy2 - kAy1 + 1));
    ImageStore image_b(rect_image_bytes(kBx2 - kBx1 + 1, kBy2 - kBy1 + 1));
    d.save_rect(kAx1, kAy1, kAx2, kAy2, image_a);
    d.save_rect(kBx1, kBy1, kBx2, kBy2, image_b);

    d.fill_box(37, 12, 393, 208, 0);
    d.fill_box(254, 191, 620, 389, 0);

    const int dark = m.random_frame_colour();
    const int light = dark + 8;
    for (const Pass& p : kPasses)
        for (int r = 0; r < kFrameLines; ++r) {
            const bool outer = r < kOuterLines;
            d.draw_line(p.x1 + p.dx1 * r, p.y1 + p.dy1 * r, p.x2 + p.dx2 * r, p.y2 + p.dy2 * r,
                        outer == p.outer_light ? light : dark);
        }

    for (const Line& line : kTexts) {
        s.set_cursor(line.row, line.col);
        s.set_text_colour(line.colour);
        s.print_text(cp437(line.text));
    }
    d.draw_line(305, 13, 305, 183, 3);
    d.draw_line(305, 192, 305, 208, 3);

    m.keyboard.wait_key_string();  // any key closes the panel and is used up

    d.put_rect(kAx1, kAy1, image_a.image(), PutMode::Pset);
    d.put_rect(kBx1, kBy1, image_b.image(), PutMode::Pset);
    s.set_cursor(row, col);
    s.set_text_colour(7);
}

}  // namespace mustrina
