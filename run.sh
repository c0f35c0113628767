#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds MUSTRINA and starts it in a window. Extra arguments go to the program (--help).
set -euo pipefail
cd "$(dirname "$0")"
# Without a display the window cannot open: say so before the build, which still makes the tools.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "run.sh: there is no display here (DISPLAY and WAYLAND_DISPLAY are unset), so the window" >&2
  echo "run.sh: will not open; building anyway: build/mustrina-render and build/mustrina-replay" >&2
  echo "run.sh: work without one." >&2
fi
scripts/packages.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMUSTRINA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/mustrina "$@"
