// The seven numbers of a pattern and the tile text: what the parameter dialog shows and returns,
// and what the program sets to start a pattern. Single precision, like the program's state.
#pragma once

#include <string>

namespace mustrina {

struct PatternValues {
    float x = 8;
    float y = 8;
    float h = 0;
    float i = 4;  // Farbe I, unused while a tile text is set
    float a = 14;
    float b = 22;
    float s = 22;
    std::string tile_text;  // code-page-437 bytes, at most 12; empty for a plain colour

    bool operator==(const PatternValues&) const = default;
};

}  // namespace mustrina
