// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Animated GIFs read back with giflib for the tests: the header, the palette, the endless loop,
// and each frame's rectangle, delay and the whole picture a player shows once it is drawn (its
// transparent pixels leaving what was there).
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mustrina::test_support {

// Composes the frames of a GIF in order onto one running canvas of palette indices, so the picture
// kept with a Frame depends on the frames before it. read_film fills a Film from what giflib has
// loaded and takes the endless-loop flag from is_endless_loop. The disposal mode is recorded but
// does not influence the composition. Problems become GoogleTest failures rather than exceptions,
// so after a failed open or read the caller holds a Film with a version and no frames.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    int delay = 0, disposal = 0;
    bool transparent = false;
    int transparent_index = -1;        // pixels of this index leave the picture below them showing
    std::vector<std::uint8_t> canvas;  // what a player shows once this frame is drawn
};

struct Film {
    std::string version;
    int width = 0, height = 0, colour_bits = 0;
    std::vector<std::uint32_t> palette;
    bool loops_for_ever = false;
    std::vector<Frame> frames;
    int total_delay() const {
        int sum = 0;
        for (const Frame& f : frames) sum += f.delay;
        return sum;
    }
};

// The loop count lies in the block after the application block: an id of 1, then two bytes, low
// byte first, where 0 means without end. The bytes 1, 3, 0 are a count of 3 and give false. Blocks
// are looked at in pairs, so fewer than two give false at once.
inline bool is_endless_loop(const ExtensionBlock* blocks, int count) {
    for (int i = 0; i + 1 < count; ++i) {
        const ExtensionBlock& app = blocks[i];
        const ExtensionBlock& sub = blocks[i + 1];
        if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && sub.ByteCount == 3 &&
            sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0)
            return true;
    }
    return false;
}

inline Film read_film(const std::filesystem::path& path) {
    Film film;
    std::ifstream in(path, std::ios::binary);
    char header[6] = {};
    in.read(header, 6);
    // The buffer starts zeroed, so a missing or short file leaves zero bytes in a string that is
    // still 6 long.
    film.version.assign(header, 6);
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(err);
        return film;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &err);
        return film;
    }
    film.width = gif->SWidth;
    film.height = gif->SHeight;
    if (gif->SColorMap) {
        film.colour_bits = gif->SColorMap->BitsPerPixel;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            // Packed as 0xRRGGBB: red 1, green 2, blue 3 gives 0x010203.
            film.palette.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 |
                                   c.Blue);
        }
    }
    film.loops_for_ever =
        gif->ImageCount > 0 && is_endless_loop(gif->SavedImages[0].ExtensionBlocks,
                                               gif->SavedImages[0].ExtensionBlockCount);
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(film.width) * film.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        Frame f;
        f.left = d.Left;
        f.top = d.Top;
        f.width = d.Width;
        f.height = d.Height;
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            f.delay = gcb.DelayTime;
            f.disposal = gcb.DisposalMode;
            f.transparent = gcb.TransparentColor != NO_TRANSPARENT_COLOR;
            f.transparent_index = gcb.TransparentColor;
        } else {
            ADD_FAILURE() << "frame " << i << " has no graphics control block";
        }
        EXPECT_FALSE(d.Interlace);
        // The canvases hold indices into the shared palette; under a palette of its own the same
        // index could mean another colour.
        EXPECT_EQ(d.ColorMap, nullptr) << "frame " << i << " has a palette of its own";
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (f.transparent && index == f.transparent_index) continue;
                // From frame to film coordinates: in a film 100 wide, pixel (2, 1) of a frame at
                // left 10, top 5 lands at 6 * 100 + 12 = 612.
                canvas[static_cast<std::size_t>(d.Top + y) * film.width + d.Left + x] =
                    static_cast<std::uint8_t>(index);
            }
        // Copied, not moved, because the next frame is drawn over this same canvas.
        f.canvas = canvas;
        film.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &err);
    return film;
}

}  // namespace mustrina::test_support
