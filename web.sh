#!/usr/bin/env bash
# Builds MUSTRINA's web edition into build-web/site/ and serves it at http://127.0.0.1:8640/
# until Ctrl+C. --build only builds.
set -euo pipefail
cd "$(dirname "$0")"

serve=1
case "${1:-}" in
  --build) serve=0 ;;
  "") ;;
  *) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac

scripts/packages.sh web

# The font, the icon and the gallery come from tools that run here, built with the machine's own
# compiler.
cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DMUSTRINA_TESTS=OFF -DMUSTRINA_SDL=OFF >/dev/null
cmake --build build-web/native -j"$(nproc)" --target mustrina_icon mustrina-atlas >/dev/null

# Debian's emscripten finds its JavaScript helpers through NODE_PATH when node is not Debian's.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake -S web -B build-web/wasm -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DMUSTRINA_FONT_DATA="$PWD/build-web/native/font_data.cpp" \
  -DMUSTRINA_ICON="$PWD/build-web/native/mustrina.png" \
  -DMUSTRINA_ATLAS="$PWD/build-web/native/mustrina-atlas" \
  -DMUSTRINA_SITE_DIR="$PWD/build-web/site" >/dev/null
cmake --build build-web/wasm -j"$(nproc)"
echo "The site: build-web/site/ ($(find build-web/site -type f -exec cat {} + | wc -c) bytes)"

[ "$serve" = 1 ] || exit 0
exec node web/serve.mjs build-web/site 8640
