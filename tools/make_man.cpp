// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Build-time tool: a manual page as it is installed. Puts the version and the date of the newest
// changelog entry in place of @MUSTRINA_VERSION@ and @MUSTRINA_DATE@, and breaks text lines
// longer than 78 bytes at a blank, since mandoc's lint asks for lines of at most 80 bytes. In
// filled text a line end is a blank, so the page reads the same; lines of requests, the tag line
// after .TP and the lines between .nf and .fi (or .EX and .EE) stay as they are.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kWidth = 78;

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Where a text line may be broken: a single blank that no backslash escapes (two blanks stay
// together, since a line that starts with a blank breaks the paragraph), and not after the end of
// a sentence, which roff would follow with a wider space at a line end.
bool breakable(const std::string& line, std::size_t i) {
    if (line[i] != ' ' || i == 0 || i + 1 >= line.size()) return false;
    if (line[i - 1] == ' ' || line[i + 1] == ' ') return false;
    std::size_t end = i;
    while (end > 0 && std::string_view("\"')]*").find(line[end - 1]) != std::string_view::npos)
        --end;
    if (end > 0 && std::string_view(".!?").find(line[end - 1]) != std::string_view::npos)
        return false;
    std::size_t backslashes = 0;
    for (std::size_t k = i; k > 0 && line[k - 1] == '\\'; --k) ++backslashes;
    return backslashes % 2 == 0;
}

// A line that starts with a dot or a quote would be read as a request: \& keeps it text.
std::string as_text(const std::string& piece) {
    return !piece.empty() && (piece[0] == '.' || piece[0] == '\'') ? "\\&" + piece : piece;
}

void wrap(const std::string& line, std::vector<std::string>& out) {
    std::string rest = line;
    while (rest.size() > kWidth) {
        std::size_t cut = std::string::npos;
        for (std::size_t i = kWidth; i > 0; --i)
            if (breakable(rest, i)) {
                cut = i;
                break;
            }
        if (cut == std::string::npos)
            for (std::size_t i = kWidth + 1; i < rest.size(); ++i)
                if (breakable(rest, i)) {
                    cut = i;
                    break;
                }
        if (cut == std::string::npos) break;
        out.push_back(rest.substr(0, cut));
        rest = as_text(rest.substr(cut + 1));
    }
    out.push_back(rest);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_man PAGE.in PAGE VERSION DATE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_man: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> out;
    bool no_fill = false, tag_next = false;
    for (std::string line; std::getline(in, line);) {
        replace_all(line, "@MUSTRINA_VERSION@", argv[3]);
        replace_all(line, "@MUSTRINA_DATE@", argv[4]);
        const bool request = !line.empty() && (line[0] == '.' || line[0] == '\'');
        if (request) {
            const std::string name = line.substr(0, 3);
            if (name == ".nf" || name == ".EX") no_fill = true;
            if (name == ".fi" || name == ".EE") no_fill = false;
            tag_next = name == ".TP";
            out.push_back(line);
            continue;
        }
        if (no_fill || tag_next || line.size() <= kWidth)
            out.push_back(line);
        else
            wrap(line, out);
        tag_next = false;
    }
    std::ofstream file(argv[2], std::ios::binary);
    for (const std::string& line : out) file << line << '\n';
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_man: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
