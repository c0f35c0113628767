// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The failure number an operation ends with, or 0 when it returns normally.
#pragma once

#include <functional>

#include "platform/failure.h"

namespace mustrina::test_support {

inline int failure_of(const std::function<void()>& op) {
    try {
        op();
    } catch (const mustrina::Failure& f) {
        return f.kind;
    }
    return 0;
}

}  // namespace mustrina::test_support
