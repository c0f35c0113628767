// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary command lines for mustrina-render: every one is either a valid request within the
// ranges or a one-line usage error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "fuzz_support.h"
#include "host/files/output_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = mustrina::fuzz::arguments_of(data, size);
    // The recipe of --from is its file name: the recipe reader gets arbitrary text too.
    const auto recipe = [](const std::string& path) -> std::optional<std::string> {
        if (path == "none") return std::nullopt;
        return path;
    };
    try {
        const mustrina::RenderRequest r = mustrina::parse_render_options(args, recipe);
        if (r.help || r.version) return 0;
        bool ok = true;
        for (const mustrina::PatternValueRange& range : mustrina::kPatternValueRanges) {
            const float v = r.values.*range.field;
            ok = ok && v >= range.lo && v <= range.hi;
        }
        const std::size_t tile = r.values.tile_text.size();
        ok = ok &&
             (tile == 0 || (tile >= mustrina::kTileTextMin && tile <= mustrina::kTileTextMax)) &&
             !(r.png.empty() && r.raw.empty() && r.gif.empty() && r.pdf.empty()) &&
             (r.png.empty() || r.raw.empty()) && !(r.cycle && r.passes) &&
             (!r.passes || *r.passes >= 0) && (r.scale == 0 || (r.scale >= 1 && r.scale <= 16)) &&
             r.tempo >= mustrina::kTempoMin && r.tempo <= mustrina::kTempoMax &&
             (!r.frame_every || *r.frame_every >= 1);
        if (!ok) __builtin_trap();
        // The outputs' names, as the writer takes them, in the fuzzer's folder; and one cut
        // short by a signal.
        mustrina::write_output((mustrina::fuzz::output_dir() / "request.txt").string(),
                               r.png + '\n' + r.raw + '\n' + r.gif + '\n' + r.pdf + '\n');
        mustrina::fuzz::interrupt_an_output("cut.gif", r.gif);
    } catch (const mustrina::RenderUsageError& e) {
        const std::string what = e.what();
        if (what.empty() || what.find('\n') != std::string::npos) __builtin_trap();
    }
    return 0;
}
