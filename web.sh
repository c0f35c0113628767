#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds MUSTRINA's web edition into build-web/site/ and serves it at http://127.0.0.1:8640/
# (--port N: at port N) until Ctrl+C. --build only builds.
set -euo pipefail
cd "$(dirname "$0")"

usage="usage: $0 [--build | --port N]"
serve=1
port=8640
while [ $# -gt 0 ]; do
  case "$1" in
    --build) serve=0 ;;
    --port) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; port=$2; shift ;;
    --port=*) port=${1#--port=} ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in
  ''|*[!0-9]*) echo "$0: the port must be a number, not '$port'" >&2; exit 2 ;;
esac

scripts/packages.sh web

# The build's own npm packages (workbox-build writes the service worker); the tests' packages are
# installed by web/test.sh.
if [ ! -d web/node_modules/workbox-build ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --omit=dev --no-audit --no-fund --loglevel=error)
fi

# The font, the icons and the gallery come from tools that run here, built with the machine's
# own compiler.
cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DMUSTRINA_TESTS=OFF -DMUSTRINA_SDL=OFF >/dev/null
cmake --build build-web/native -j"$(nproc)" --target mustrina_icon mustrina_web_icons mustrina-atlas >/dev/null

# Debian's emscripten finds its JavaScript helpers through NODE_PATH when node is not Debian's.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake -S web -B build-web/wasm -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DMUSTRINA_FONT_DATA="$PWD/build-web/native/font_data.cpp" \
  -DMUSTRINA_ICON="$PWD/build-web/native/mustrina.png" \
  -DMUSTRINA_ATLAS="$PWD/build-web/native/mustrina-atlas" \
  -DMUSTRINA_SITE_DIR="$PWD/build-web/site" >/dev/null
cmake --build build-web/wasm -j"$(nproc)"
plain=$(find build-web/site -type f ! -name '*.gz' ! -name '*.br' -print0 | xargs -0 cat | wc -c)
echo "The site: build-web/site/ ($plain bytes, with compressed copies of its files)"

[ "$serve" = 1 ] || exit 0
exec node web/serve.mjs build-web/site "$port"
