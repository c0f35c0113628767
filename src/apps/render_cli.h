// The options of mustrina-render: parsed and checked in one place, for the program and for the
// fuzzer that feeds it arbitrary command lines.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mustrina {

struct RenderUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RenderRequest {
    float x = 8, y = 8, h = 0, i = 4, a = 14, b = 22, s = 22;
    std::string tile;  // code-page-437 bytes
    bool mirror = false;
    bool colour_off = false;
    std::optional<long> passes;
    bool cycle = false;
    bool help = false;
    bool version = false;
    std::string png, raw;
};

extern const char* const kRenderUsage;

// args without the program name. Throws RenderUsageError with a one-line message that names
// the option and what it accepts.
RenderRequest parse_render_options(const std::vector<std::string>& args);

}  // namespace mustrina
