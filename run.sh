#!/usr/bin/env bash
# Builds MUSTRINA and renders the default pattern into mustrina.png.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMUSTRINA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target mustrina-render
./build/mustrina-render --png mustrina.png "$@"
echo "Wrote mustrina.png"
