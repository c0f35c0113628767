// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The atlas as a static web page: the cells as thumbnails in a grid, each opening its full
// picture, with its title, values and recipe, and a link into the web edition.
#pragma once

#include <string>
#include <vector>

namespace mustrina {

struct PageCell {
    std::string title;  // UTF-8, may be empty
    std::vector<std::string> label;
    std::string recipe;              // mustrina-render's options that draw the picture again
    std::string picture, thumbnail;  // addresses relative to the page
    int thumbnail_width = 0, thumbnail_height = 0;
    std::string web_address;  // empty without a web edition to link to
};

// A complete HTML5 document in UTF-8; `command` is the atlas command that makes it.
std::string atlas_page(const std::string& title, const std::string& command,
                       const std::vector<PageCell>& cells);

// A file name as a relative address: every byte outside letters, digits and -._~ as %XX.
std::string address_of_name(const std::string& name);

}  // namespace mustrina
