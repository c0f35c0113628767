// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary command lines for mustrina-atlas: every one is either an atlas of at most 4096 cells,
// each a pattern within the ranges, or a one-line usage error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/atlas_cli.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = mustrina::fuzz::arguments_of(data, size);
    // A picture's recipe and a recipe list are their names: the readers get arbitrary text too.
    const auto recipe = [](const std::string& path) -> std::optional<std::string> {
        if (path == "none.png") return std::nullopt;
        return path.substr(0, path.size() - 4);
    };
    const auto text = [](const std::string& path) { return path; };
    try {
        const mustrina::AtlasRequest r = mustrina::parse_atlas_options(args, 4, recipe, text);
        if (r.help || r.version) return 0;
        bool ok = !r.cells.empty() && r.cells.size() <= mustrina::kMostAtlasCells &&
                  r.cell_scale >= 1 && r.cell_scale <= 8 && r.columns >= 1 && r.jobs >= 1 &&
                  !(r.png.empty() && r.html.empty());
        for (const mustrina::AtlasCell& cell : r.cells) {
            for (const mustrina::PatternValueRange& range : mustrina::kPatternValueRanges) {
                const float v = cell.pattern.values.*range.field;
                ok = ok && v >= range.lo && v <= range.hi;
            }
            ok = ok && cell.pattern.png.empty() && cell.pattern.raw.empty() &&
                 cell.pattern.gif.empty() && !(cell.pattern.cycle && cell.pattern.passes);
        }
        if (!ok) __builtin_trap();
    } catch (const mustrina::AtlasUsageError& e) {
        const std::string what = e.what();
        if (what.empty() || what.find('\n') != std::string::npos) __builtin_trap();
    }
    return 0;
}
