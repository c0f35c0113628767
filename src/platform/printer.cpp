// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/printer.h"

#include "platform/failure.h"

namespace mustrina {

void MissingPrinter::send(std::string_view bytes) {
    if (!bytes.empty()) fail(ErrorKind::DeviceUnavailable);
}

void PrinterChannel::send(std::string_view bytes) {
    // Byte by byte, so that the column follows what actually went out when a byte fails.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        device_->send(bytes.substr(i, 1));
        // A line ends with 13, 10: a carriage return alone (the line feed after it failed)
        // leaves the channel inside the line, and the next line must have its line end first.
        if (bytes[i] == '\n')
            column_ = 0;
        else
            ++column_;
    }
}

void PrinterChannel::send_item(std::string_view bytes) {
    const int left = kWidth - column_;
    if (column_ != 0 && static_cast<int>(bytes.size()) > left) send("\r\n");
    send(bytes);
}

void PrinterChannel::abandon_printout() {
    if (device_->abandon_printout()) column_ = 0;
}

void PrinterChannel::printer_print(std::string_view bytes) { send_item(bytes); }

void PrinterChannel::printer_line(std::string_view bytes) {
    send_item(bytes);
    send("\r\n");
}

}  // namespace mustrina
