#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) from its
# checked-in seed corpus. A finding leaves its input in build-fuzz/findings/ and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/packages.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUSTRINA_FUZZ=ON \
  -DMUSTRINA_TESTS=OFF -DMUSTRINA_SDL=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_program fuzz_script fuzz_render_options fuzz_atlas_options
mkdir -p build-fuzz/findings
status=0
for target in program script render_options atlas_options; do
  work=build-fuzz/corpus-$target
  rm -rf "$work" && mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  if ! build-fuzz/fuzz_$target -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
      "$work" tests/fuzz/corpus/$target 2>build-fuzz/fuzz_$target.log; then
    status=1
    tail -40 build-fuzz/fuzz_$target.log
  else
    grep -E 'stat::number_of_executed_units|Done' build-fuzz/fuzz_$target.log | tail -2
  fi
done
exit $status
