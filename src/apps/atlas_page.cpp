// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "apps/atlas_page.h"

#include "pattern/web_address.h"

namespace mustrina {

namespace {

// Makes plain text fit for both element content and quoted attributes. Each input byte is looked
// at once, so the & of an entity just written is not escaped again: a<b becomes a&lt;b. The bytes
// of a multi-byte UTF-8 character match no case and pass through unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Puts separators between items only: "X 9" and "mirror" give "X 9, mirror", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

}  // namespace

// Encodes a bare name; the caller adds the slash between folder and picture afterwards. Unencoded,
// a # or ? in a page's name would end the path part of the link.
std::string address_of_name(const std::string& name) { return percent_encoded(name, "/"); }

// Takes title, command and cell fields unescaped and escapes them as they are inserted; text
// escaped beforehand would show its entities to the reader.
std::string atlas_page(const std::string& title, const std::string& command,
                       const std::vector<PageCell>& cells) {
    // The min-content width makes text wrap under the thumbnail instead of stretching the item,
    // and break-all lets long recipes break inside a word.
    std::string out =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" +
        escaped(title) +
        "</title>\n"
        "<style>\n"
        "body { background: #555; color: #fff; font-family: monospace; margin: 1em; }\n"
        "ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 1em; }\n"
        "li { width: min-content; }\n"
        "img { display: block; image-rendering: pixelated; }\n"
        "a { color: #ff5; }\n"
        "p { margin: 0.3em 0; }\n"
        "code { color: #aaa; word-break: break-all; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "<h1>" +
        escaped(title) + "</h1>\n<p><code>" + escaped(command) + "</code></p>\n<ul>\n";
    for (const PageCell& cell : cells) {
        const std::string words = joined(cell.label);
        // The alt text falls back to the values, so an untitled cell's picture still has a
        // description.
        const std::string name = cell.title.empty() ? words : cell.title;
        out += "<li>\n<a href=\"" + escaped(cell.picture) + "\"><img src=\"" +
               escaped(cell.thumbnail) + "\" width=\"" + std::to_string(cell.thumbnail_width) +
               "\" height=\"" + std::to_string(cell.thumbnail_height) + "\" alt=\"" +
               escaped(name) + "\"></a>\n";
        if (!cell.title.empty()) out += "<p><strong>" + escaped(cell.title) + "</strong></p>\n";
        out += "<p>" + escaped(words) + "</p>\n";
        if (!cell.web_address.empty())
            out += "<p><a href=\"" + escaped(cell.web_address) +
                   "\">Open in the web edition</a></p>\n";
        out += "<p><code>mustrina-render " + escaped(cell.recipe) + "</code></p>\n</li>\n";
    }
    out += "</ul>\n</body>\n</html>\n";
    return out;
}

}  // namespace mustrina
