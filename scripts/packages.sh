#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes sure the Debian packages that a job needs are installed. As root it installs what is
# missing with apt-get; otherwise it prints the exact command to run and stops.
# Usage: scripts/packages.sh build|test|bench|fuzz|format|licence|package|web|webtest
set -euo pipefail

build=(g++ cmake make pkg-config libpng-dev zlib1g-dev libcli11-dev unifont libsdl2-dev libgif-dev
       libcairo2-dev fonts-unifont)
case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" libgtest-dev desktop-file-utils man-db xvfb xdotool x11-apps x11-utils jwm
                imagemagick poppler-utils qpdf mandoc appstream reuse gifsicle pngcheck) ;;
  bench) wanted=("${build[@]}" libbenchmark-dev time hyperfine gifsicle) ;;
  fuzz) wanted=("${build[@]}" clang libclang-rt-14-dev) ;;
  format) wanted=(clang-format git) ;;
  # The licence headers and the REUSE layout.
  licence) wanted=(reuse git) ;;
  # The Debian packaging tools; the build dependencies come from debian/control.
  package) wanted=(build-essential debhelper dpkg-dev fakeroot lintian) ;;
  # The web edition and its browser tests; the native tools make its font and icon, fontTools
  # the printout's web font (WOFF2 needs brotli).
  web) wanted=("${build[@]}" emscripten nodejs npm chromium python3 python3-fonttools python3-brotli) ;;
  # The browser tests also read recordings (ffprobe) and printed PDFs (pdftotext).
  webtest) wanted=("${build[@]}" emscripten nodejs npm chromium python3 python3-fonttools
                   python3-brotli ffmpeg poppler-utils) ;;
  *) echo "usage: $0 build|test|bench|fuzz|format|licence|package|web|webtest" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  # A Node.js from elsewhere brings its own npm, which Debian's npm package would conflict with.
  if { [ "$p" = nodejs ] || [ "$p" = npm ]; } && command -v "${p%js}" >/dev/null 2>&1; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >&2
  apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
