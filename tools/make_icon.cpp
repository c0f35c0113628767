// Build-time tool: cuts the program's icon from a rendered screen (raw colour indices), a square
// of the pattern taking every STEP-th pixel, as an indexed PNG with the screen palette and, when
// asked, as C++ data for the window program to carry in itself.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/files/image_files.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: make_icon SCREEN.raw ICON.png X Y SIZE STEP [ICON.cpp]\n");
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
    try {
        mustrina::write_png(argv[2], icon.data(), size, size);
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
