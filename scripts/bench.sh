#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The benchmarks, side by side in one run: Google Benchmark for the stamp, the fills, the pass
# and the GIF encoder, and whole-process timings (hyperfine) and peak memory (GNU time) of the tools.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMUSTRINA_BENCH=ON -DMUSTRINA_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
b=build-bench
reps=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)

echo "== Stamp and fills"
"$b/bench_draw" "${reps[@]}"
echo "== The headless pass"
"$b/bench_program" "${reps[@]}"
echo "== The build-up as an animated GIF (time, file size, frames; sizes against gifsicle -O3)"
"$b/bench_gif" "${reps[@]}"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'key Space\nwait 60\n' > "$tmp/minute.txt"

echo "== Whole processes"
hyperfine -N --warmup 2 --runs 10 \
  "$b/mustrina-render --passes 0 --raw $tmp/zero.raw" \
  "$b/mustrina-render --cycle --raw $tmp/default.raw" \
  "$b/mustrina-render --cycle --x 1 --y 2 --raw $tmp/long.raw" \
  "$b/mustrina-replay $tmp/minute.txt"

echo "== The atlas: an 8 x 8 atlas of full cycles on every processor ($(nproc)) and on one; the same"
echo "   64 patterns as 64 runs of mustrina-render, for the atlas's cost a cell; an atlas of its"
echo "   longest cell against mustrina-render of it"
for y in 1 2 3 4 5 6 7 8; do
  for x in 1 2 3 4 5 6 7 8; do
    echo "$b/mustrina-render --cycle --x $x --y $y --raw $tmp/cell.raw >/dev/null"
  done
done > "$tmp/renders.sh"
hyperfine -N --warmup 2 --runs 10 \
  "$b/mustrina-atlas --vary x=1..8 --vary y=1..8 --cycle --png $tmp/atlas.png" \
  "$b/mustrina-atlas --vary x=1..8 --vary y=1..8 --cycle --png $tmp/atlas.png --jobs 1" \
  "bash $tmp/renders.sh" \
  "$b/mustrina-atlas --vary x=1 --vary y=1 --cycle --png $tmp/one.png" \
  "$b/mustrina-render --cycle --x 1 --y 1 --raw $tmp/cell.raw"

echo "== Peak memory (maximum resident set size, kB)"
for cmd in "$b/mustrina-render --cycle --x 1 --y 2 --raw $tmp/long.raw" "$b/mustrina-replay $tmp/minute.txt"; do
  /usr/bin/time -f "%M kB  $cmd" $cmd >/dev/null
done

echo "== Soak: ten million passes with keys of every kind, resident memory every million"
"$b/soak" 10000000
