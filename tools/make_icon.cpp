// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Build-time tool: cuts the program's icon from a rendered screen (raw colour indices), a square
// of the pattern taking every STEP-th pixel, as an indexed PNG with the screen palette and, when
// asked, as C++ data for the window program to carry in itself; and the same icon at other
// sizes for the desktop's icon theme (--also N:FILE.png), each pixel the one under its centre,
// so that every size keeps the screen's 16 colours. --scale K writes each pixel of ICON.png as
// a K x K block, so that the web app's larger icons keep the pattern's sharp pixels.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/files/image_files.h"
#include "platform/screen.h"

namespace {

// The icon at another size: nearest neighbour, each pixel taken from under its centre.
std::vector<std::uint8_t> resized(const std::vector<std::uint8_t>& icon, int size, int to) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(to) * to);
    for (int y = 0; y < to; ++y)
        for (int x = 0; x < to; ++x)
            out[y * to + x] =
                icon[((2 * y + 1) * size / (2 * to)) * size + (2 * x + 1) * size / (2 * to)];
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int scale = 1;
    if (argc > 2 && std::strcmp(argv[1], "--scale") == 0) {
        scale = std::atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    // The other sizes come last: --also N:FILE.png ...
    std::vector<std::pair<int, std::string>> also;
    while (argc > 3 && std::string(argv[argc - 2]) == "--also") {
        const std::string size_file = argv[argc - 1];
        const std::size_t colon = size_file.find(':');
        const int n =
            colon == std::string::npos ? 0 : std::atoi(size_file.substr(0, colon).c_str());
        if (n <= 0 || n > 1024) {
            std::fprintf(stderr, "make_icon: --also wants SIZE:FILE.png, not %s\n",
                         size_file.c_str());
            return 2;
        }
        also.emplace_back(n, size_file.substr(colon + 1));
        argc -= 2;
    }
    if ((argc != 7 && argc != 8) || scale <= 0) {
        std::fprintf(stderr,
                     "usage: make_icon [--scale K] SCREEN.raw ICON.png X Y SIZE STEP [ICON.cpp] "
                     "[--also N:FILE.png ...]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> screen((std::istreambuf_iterator<char>(in)), {});
    const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), size = std::atoi(argv[5]),
              step = std::atoi(argv[6]);
    if (screen.size() != static_cast<std::size_t>(mustrina::kScreenPixels) || size <= 0 ||
        step <= 0 || x0 < 0 || y0 < 0 || x0 + step * size > mustrina::kScreenWidth ||
        y0 + step * size > mustrina::kScreenHeight) {
        std::fprintf(stderr, "make_icon: bad screen or square\n");
        return 2;
    }
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            icon[y * size + x] = screen[(y0 + step * y) * mustrina::kScreenWidth + x0 + step * x];
    const int out_size = size * scale;
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(out_size) * out_size);
    for (int y = 0; y < out_size; ++y)
        for (int x = 0; x < out_size; ++x)
            scaled[y * out_size + x] = icon[(y / scale) * size + x / scale];
    try {
        mustrina::write_png(argv[2], scaled.data(), out_size, out_size);
        for (const auto& [n, path] : also)
            mustrina::write_png(path, resized(icon, size, n).data(), n, n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon: %s\n", e.what());
        return 1;
    }
    if (argc == 8) {
        std::ofstream out(argv[7], std::ios::binary);
        out << "// Made by make_icon from a pattern that mustrina-render draws.\n"
            << "#include \"host/sdl/window_icon.h\"\n\nnamespace mustrina {\n\n"
            << "const int kWindowIconSize = " << size << ";\n"
            << "const std::uint8_t kWindowIconPixels[] = {";
        for (std::size_t i = 0; i < icon.size(); ++i)
            out << (i % 32 == 0 ? "\n   " : "") << ' ' << static_cast<int>(icon[i]) << ',';
        out << "\n};\n\n}  // namespace mustrina\n";
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", argv[7]);
            return 1;
        }
    }
    return 0;
}
