#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The web edition's tests: builds the site and the native tools it is compared with, installs
# puppeteer-core from npm (without a browser of its own: Debian's chromium is used), and runs
# the browser tests with node's test runner. As root it installs the packages it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/packages.sh webtest
./web.sh --build
cmake --build build-web/native -j"$(nproc)" --target mustrina-render mustrina-replay >/dev/null

cd web
export PUPPETEER_SKIP_DOWNLOAD=1
if [ ! -d node_modules/puppeteer-core ] || [ ! -d node_modules/lighthouse ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
node --test --test-concurrency=1 test/*.test.mjs
