// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// mustrina-render: renders a pattern exactly as the program shows it, without a window; as a
// picture that carries its recipe (also enlarged for print), raw colour indices, its growth as an
// animated GIF, or a poster as a PDF page.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/render_cli.h"
#include "engine/program.h"
#include "host/files/gif_files.h"
#include "host/files/image_files.h"
#include "host/files/output_file.h"
#include "host/files/pdf_page.h"
#include "host/headless/headless_host.h"
#include "host/terminal_text.h"
#include "pattern/pattern_setup.h"
#include "pattern/recipe.h"
#include "platform/failure.h"
#include "run/build_up.h"

using namespace mustrina;

namespace {

// Print resolution of an enlarged picture: the screen's 640 pixels at 96 dpi (6.67 inches, as
// a viewer shows the plain picture at 100 %), so that it comes out the same size on paper
// whatever the enlargement, only sharper.
constexpr int kDotsPerInchAtScale1 = 96;

// The work area, the pattern's part of the screen: rows 0..383 (cleared down to work_bottom + 3).
constexpr int kWorkAreaHeight = 384;

// The picture K times as large each way, each pixel a K x K square.
std::vector<std::uint8_t> enlarged(const std::uint8_t* pixels, int width, int height, int k) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * k * height * k);
    std::uint8_t* dst = out.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dst;
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < k; ++i) *dst++ = pixels[static_cast<std::size_t>(y) * width + x];
        for (int i = 1; i < k; ++i, dst += static_cast<std::size_t>(width) * k)
            std::copy(row, row + static_cast<std::size_t>(width) * k, dst);
    }
    return out;
}

// The poster's caption: the values in words, then the command that draws the pattern again.
std::vector<std::string> poster_caption(const ProgramState& state) {
    const std::optional<Recipe> recipe = drawn_recipe(state);
    if (!recipe) return {};
    return {recipe_description(*recipe), "mustrina-render " + recipe_text(*recipe)};
}

// The files the tool makes in memory (the enlarged picture, the poster) go out through the one
// writer (write_output) as the others do: whole or not at all, "-", links and devices alike.
void write_outputs(const RenderRequest& r, const Machine& machine, const ProgramState& state) {
    const std::uint8_t* screen = machine.screen.pixels();
    const std::string software = std::string("mustrina-render ") + MUSTRINA_VERSION;
    if (!r.png.empty() && r.scale > 0)
        write_output(r.png,
                     png_bytes(enlarged(screen, kScreenWidth, kScreenHeight, r.scale).data(),
                               kScreenWidth * r.scale, kScreenHeight * r.scale,
                               picture_texts(state, software), kDotsPerInchAtScale1 * r.scale));
    else if (!r.png.empty())
        write_png(r.png, screen, kScreenWidth, kScreenHeight, picture_texts(state, software));
    else if (!r.raw.empty())
        write_raw(r.raw, screen, kScreenWidth, kScreenHeight);
    if (!r.pdf.empty())
        write_output(r.pdf,
                     poster_pdf(screen, kScreenWidth, kWorkAreaHeight, *paper_by_name(r.paper),
                                r.landscape, poster_caption(state)));
}

}  // namespace

int main(int argc, char** argv) {
    remove_outputs_on_signals();
    RenderRequest r;
    if (!parse_or_say("mustrina-render", r, [&] {
            return parse_render_options(std::vector<std::string>(argv + 1, argv + argc));
        }))
        return 2;
    if (r.help) {
        std::fputs(render_usage().c_str(), stdout);
        return 0;
    }
    if (r.version) {
        std::printf("mustrina-render %s\n", MUSTRINA_VERSION);
        return 0;
    }

    HeadlessHost host;
    Machine machine(host);
    Program program(machine, ProgramOptions{.intro = false});
    std::int64_t passes = 0;
    try {
        // The film's file first: one that cannot be written is known before the passes run.
        std::unique_ptr<GifWriter> gif;
        if (!r.gif.empty()) gif = std::make_unique<GifWriter>(r.gif);
        program.start_up();
        passes = set_up_pattern(program, r);
        if (gif)
            record_build_up(program, passes,
                            r.frame_every ? *r.frame_every : default_frame_every(passes, r.tempo),
                            r.tempo, *gif);
        else
            run_passes(program, passes);
    } catch (const Failure& f) {
        std::cerr << "mustrina-render: the pattern failed with error " << f.kind << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "mustrina-render: " << one_line(e.what()) << "\n";
        return 1;
    }

    try {
        write_outputs(r, machine, program.state());
    } catch (const std::exception& e) {
        std::cerr << "mustrina-render: " << one_line(e.what()) << "\n";
        return 1;
    }
    if (!r.quiet) {
        // Standard output may be the picture itself: then the count goes where messages go.
        const bool picture_on_stdout = (!r.png.empty() && same_output(r.png, "-")) ||
                                       (!r.raw.empty() && same_output(r.raw, "-")) ||
                                       (!r.gif.empty() && same_output(r.gif, "-")) ||
                                       (!r.pdf.empty() && same_output(r.pdf, "-"));
        std::fprintf(picture_on_stdout ? stderr : stdout, "passes: %lld\n",
                     static_cast<long long>(passes));
    }
    return 0;
}
