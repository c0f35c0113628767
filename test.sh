#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds MUSTRINA with its tests and runs them.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DMUSTRINA_TESTS=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
