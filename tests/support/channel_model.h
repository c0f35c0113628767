// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What goes out for the value list's lines from `from` on, given the bytes that went out before:
// the page's rule for a line sent again, modelled for the tests. A line that starts while the
// printer is inside a line (a retry after a byte in the middle, a printout after a page given
// up) is preceded by one line end, and then goes out whole with its margin. Only a line feed
// ends a line: after a carriage return alone the printer is still inside one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mustrina::test_support {

template <class Line>  // a line has a margin and a text
std::string channel_continues(const std::string& before, const std::vector<Line>& page,
                              std::size_t from) {
    std::string out = before;
    int column = 0;
    for (char c : before) column = c == '\n' ? 0 : column + 1;
    if (column != 0) out += "\r\n";
    for (std::size_t i = from; i < page.size(); ++i) out += page[i].margin + page[i].text + "\r\n";
    return out;
}

}  // namespace mustrina::test_support
