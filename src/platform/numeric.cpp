// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/numeric.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace mustrina {

namespace {

// Never with an exponent: the readers of recipes and addresses take plain decimals only.
std::string shortest_text(float value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, result.ptr);
#else
    // A C++ library without floating-point to_chars (the web build's): the fewest decimals that
    // read back as the same float. For the pattern's values, small numbers with few decimals,
    // this and to_chars write the same text.
    char buf[64];
    for (int decimals = 0;; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value || decimals >= 45) return buf;
    }
#endif
}

}  // namespace

std::string exact_number_text(float value, NumberForm form) {
    if (form == NumberForm::Shortest) return shortest_text(value);
    char buf[32];
    if (std::floor(value) == value && std::fabs(value) < 1e9)
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
    else
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    return buf;
}

}  // namespace mustrina
