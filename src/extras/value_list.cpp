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
    for (const PrintedLine& line : value_list_page()) {
        // Margin and text are one statement: a retry sends the line again from its start.
        run_statement([&] {
            if (!line.margin.empty()) printer.printer_print(line.margin);
            printer.printer_line(line.text);
        });
    }
}

}  // namespace mustrina
