// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "extras/value_list.h"

#include "platform/cp437.h"

namespace mustrina {

namespace {

constexpr const char* kTopBorder =
    "┌────┬────┬────┬────┬────┬───────────┬─────────────────────────────┐";
constexpr const char* kHeaderRow =
    "│  X │  Y │  H │  B │  S │Gespeichert│         Bemerkungen         │";
constexpr const char* kHeaderSeparator =
    "├────┼────┼────┼────┼────┼───── als ─┼─────────────────────────────┤";
constexpr const char* kEmptyRow =
    "│    │    │    │    │    │           │                             │";
constexpr const char* kRowSeparator =
    "├----┼----┼----┼----┼----┼-----------┼-----------------------------┤";
constexpr const char* kBottomBorder =
    "└────┴────┴────┴────┴────┴───────────┴─────────────────────────────┘";

constexpr std::size_t kContactWidth = 50;

std::string contact_line() {
    // The contact text is a setting; the line keeps its width whatever the setting holds.
    std::string contact = cp437(value_list_contact());
    contact.resize(kContactWidth, ' ');
    return std::string(13, ' ') + "... " + contact;
}

}  // namespace

const std::string& value_list_contact() {
    static const std::string contact = "Erika Mustermann,  Musterweg 12,  Musterstadt     ";
    return contact;
}

std::vector<PrintedLine> value_list_page() {
    const std::string margin(10, ' ');
    std::vector<PrintedLine> page;
    page.reserve(60);
    auto framed = [&](std::string_view utf8) { page.push_back({margin, cp437(utf8)}); };
    auto blank = [&] { page.push_back({"", ""}); };

    framed("Werteliste für > MUSTRINA <");
    blank();
    framed(kTopBorder);
    framed(kHeaderRow);
    framed(kHeaderSeparator);
    for (int i = 0; i < 24; ++i) {
        framed(kEmptyRow);
        framed(kRowSeparator);
    }
    framed(kEmptyRow);
    framed(kBottomBorder);
    blank();
    blank();
    framed("Fragen, Probleme, Wünsche ...      ");
    page.push_back({margin, contact_line()});
    page.push_back({"", "\f"});
    return page;
}

void print_value_list(Machine& m, const StatementRunner& run_statement) {
    PrinterChannel& printer = m.printer;
    // A page given up (Escape at the printer question, the end of the program) is given up on
    // the device too, so that the next printout does not go on where this one stopped.
    struct Unfinished {
        PrinterChannel& printer;
        bool finished = false;
        ~Unfinished() {
            if (!finished) printer.abandon_printout();
        }
    } unfinished{printer};

    const std::vector<PrintedLine> page = value_list_page();
    std::size_t i = 0;
    while (i < page.size()) {
        const PrintedLine& line = page[i];
        const bool last = i + 1 == page.size();
        bool whole_page_lost = false;
        bool from_the_top = false;
        // Margin and text are one statement: a retry sends the line again from its start.
        run_statement([&] {
            if (whole_page_lost) {
                // The device lost the printout as a whole (a spooler's job that failed): the
                // retry is the whole page, as a new printout.
                from_the_top = true;
                return;
            }
            // A retry inside a line, or a printout after a page given up inside a line, starts
            // on a line of its own, so that the line goes out whole with its margin and every
            // printout is the same page.
            if (printer.column() != 0) printer.printer_line("");
            if (!line.margin.empty()) printer.printer_print(line.margin);
            printer.printer_line(line.text);
            if (last) {
                whole_page_lost = true;
                printer.end_printout();
            }
        });
        i = from_the_top ? 0 : i + 1;
    }
    unfinished.finished = true;
}

}  // namespace mustrina
