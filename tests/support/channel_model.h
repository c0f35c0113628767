// The printer channel's width rule, modelled for the tests: what goes out for the lines from
// `from` on, given the bytes that went out before. Every text item first starts a new line when
// it would not fit into the columns left of the 80.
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
    for (char c : before) column = (c == '\r' || c == '\n') ? 0 : column + 1;
    auto item = [&](const std::string& text) {
        if (column != 0 && static_cast<int>(text.size()) > 80 - column) {
            out += "\r\n";
            column = 0;
        }
        out += text;
        column += static_cast<int>(text.size());
    };
    for (std::size_t i = from; i < page.size(); ++i) {
        if (!page[i].margin.empty()) item(page[i].margin);
        item(page[i].text);
        out += "\r\n";
        column = 0;
    }
    return out;
}

}  // namespace mustrina::test_support
