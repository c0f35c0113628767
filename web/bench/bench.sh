#!/usr/bin/env bash
# The web edition's figures for the README (see figures.mjs). SPAN=seconds per tempo (default 5).
set -euo pipefail
cd "$(dirname "$0")/../.."
./web.sh --build >/dev/null
cmake --build build-web/native -j"$(nproc)" --target mustrina-render mustrina_core >/dev/null
# The stamping benchmark natively, with the flags of the native Release build.
mkdir -p build-web/bench-native
g++ -std=c++20 -O3 -DNDEBUG -Isrc web/bench/stamp_bench.cpp src/host/headless/headless_host.cpp \
  build-web/native/libmustrina_core.a build-web/native/libmustrina_cp437.a -lpng \
  -o build-web/bench-native/stamp_bench
cd web
[ -d node_modules/puppeteer-core ] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node bench/figures.mjs
