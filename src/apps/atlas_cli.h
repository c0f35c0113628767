// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The options of mustrina-atlas: the cells of an atlas (one or two values varied over the fixed
// options of mustrina-render, or a list of recipes), its outputs, and the recipe of a contact
// sheet, which is the atlas's own options that make the sheet again.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/render_cli.h"

namespace mustrina {

// The iTXt chunk of a contact sheet that holds its atlas options.
inline constexpr char kAtlasRecipeKeyword[] = "MUSTRINA-ATLAS";
inline constexpr int kMostAtlasCells = 4096;

struct AtlasUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct AtlasCell {
    RenderRequest pattern;  // no outputs
    std::string title;      // from a recipe line's comment, UTF-8; may be empty
    // What is written under the cell: UTF-8 items such as "X 9" or "mirror", kept whole when
    // the label is broken into lines.
    std::vector<std::string> label;
};

struct AtlasRequest {
    std::vector<AtlasCell> cells;
    int columns = 1;
    int cell_scale = 4;
    unsigned jobs = 1;
    std::string png, html, web_url, title = "MUSTRINA atlas";
    // The options that make the same cells and sheet again, as one shell-quoted text.
    std::string recipe;
    // The atlas command for people: the recipe behind "mustrina-atlas", a list's cells counted.
    std::string shown;
    bool help = false, version = false;
};

extern const char* const kAtlasUsage;

// Reads a file whole; throws std::runtime_error with a one-line message naming it.
using TextReader = std::function<std::string(const std::string& path)>;

// args without the program name. Throws AtlasUsageError with one line that names the option,
// the value or the recipe line at fault. `processors` is --jobs's default.
AtlasRequest parse_atlas_options(const std::vector<std::string>& args, unsigned processors,
                                 const RecipeReader& read_recipe = read_recipe_file,
                                 const TextReader& read_text = {});

// The folder of a page's pictures, beside it: PAGE's name without .html, and -pictures.
std::string atlas_picture_folder(const std::string& page);

// The label words of a pattern: its values and switches, or those of the varied names alone.
// With no names: every value and switch.
std::vector<std::string> pattern_label(const RenderRequest& pattern,
                                       const std::vector<std::string>& names = {});

}  // namespace mustrina
