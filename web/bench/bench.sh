#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The web edition's figures for the README (see figures.mjs). SPAN=seconds per tempo (default 5).
set -euo pipefail
cd "$(dirname "$0")/../.."
./web.sh --build >/dev/null
cmake --build build-web/native -j"$(nproc)" --target mustrina-render mustrina_engine mustrina_cp437 >/dev/null
# The stamping benchmark natively, with the flags of the native Release build.
mkdir -p build-web/bench-native
lib=build-web/native
g++ -std=c++20 -O3 -DNDEBUG -Isrc web/bench/stamp_bench.cpp src/host/headless/headless_host.cpp \
  src/host/device_wait.cpp $lib/libmustrina_engine.a $lib/libmustrina_extras.a \
  $lib/libmustrina_panels.a $lib/libmustrina_platform.a $lib/libmustrina_cp437.a \
  -o build-web/bench-native/stamp_bench
cd web
[ -d node_modules/puppeteer-core ] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node bench/figures.mjs
