// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/printer.h"

namespace mustrina {
namespace {

struct Recorder final : PrinterDevice {
    std::string bytes;
    void send(std::string_view b) override { bytes += b; }
};

// The 80-column rule at its boundary, bytes worked out by hand: an item that still fits into
// the columns left goes on in the line; one byte more, and CR LF comes first. At column 0 an
// item goes out as it is, however long.
TEST(PrinterChannel, StartsANewLineOnlyForAnItemThatDoesNotFit) {
    const std::string seventy(70, 'a');
    struct Case {
        std::string first, second, sent;
    };
    const Case cases[] = {
        {seventy, std::string(10, 'b'), seventy + std::string(10, 'b')},
        {seventy, std::string(11, 'b'), seventy + "\r\n" + std::string(11, 'b')},
        {std::string(79, 'a'), "b", std::string(79, 'a') + "b"},
        {std::string(80, 'a'), "b", std::string(80, 'a') + "\r\nb"},
        {"", std::string(81, 'b'), std::string(81, 'b')},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.size());
        SCOPED_TRACE(c.second.size());
        Recorder r;
        PrinterChannel channel(r);
        channel.printer_print(c.first);
        channel.printer_print(c.second);
        EXPECT_EQ(r.bytes, c.sent);
        EXPECT_EQ(channel.column(), c.first.size() + c.second.size() > 80 && !c.first.empty()
                                        ? static_cast<int>(c.second.size())
                                        : static_cast<int>(c.first.size() + c.second.size()));
    }
}

// A line ends with CR LF and the column is 0 again; the next item starts at the margin.
TEST(PrinterChannel, ALineEndsWithCarriageReturnAndLineFeed) {
    Recorder r;
    PrinterChannel channel(r);
    channel.printer_print(std::string(75, 'a'));
    channel.printer_line("bbbbbb");
    channel.printer_line("c");
    EXPECT_EQ(r.bytes, std::string(75, 'a') + "\r\nbbbbbb\r\nc\r\n");
    EXPECT_EQ(channel.column(), 0);
}

}  // namespace
}  // namespace mustrina
