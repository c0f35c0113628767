#!/usr/bin/env bash
# Builds MUSTRINA and starts it in a window. Extra arguments go to the program (--help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMUSTRINA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target mustrina
exec ./build/mustrina "$@"
