// Arbitrary text as a key script: the parser either accepts it or names a bad line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto commands = mustrina::parse_script(text);
        for (const auto& c : commands) {
            if (c.line < 1) __builtin_trap();
            if (c.kind == mustrina::ScriptCommand::Kind::Keys)
                for (const auto& k : c.keys)
                    if (k.empty() || k.size() > 2) __builtin_trap();
        }
    } catch (const mustrina::ScriptError& e) {
        if (e.line < 1) __builtin_trap();
    }
    return 0;
}
