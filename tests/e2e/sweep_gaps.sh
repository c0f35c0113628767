#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The sound on a busy machine: under Xvfb, the real `mustrina` plays the rise-and-fall sweep of
# an unknown key SWEEPS times while BUSY processes keep processors busy (default: half of them),
# with SDL's disk audio driver; then every sweep is judged from the written samples (no silence
# of 1 ms or more, its length, its pitches). Run on demand; it takes about a second a sweep.
#
# Usage: sweep_gaps.sh MUSTRINA [SWEEPS [BUSY]]
set -uo pipefail

mustrina=${1:?usage: sweep_gaps.sh MUSTRINA [SWEEPS [BUSY]]}
sweeps=${2:-17}
busy=${3:-$(($(nproc) / 2))}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/mustrina-sweeps.XXXXXX")
xvfb_pid=
app_pid=
busy_pids=()
cleanup() {
    [ ${#busy_pids[@]} -gt 0 ] && kill "${busy_pids[@]}" 2>/dev/null
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
die() { echo "sweep_gaps: $*" >&2; exit 1; }

wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.05
    done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display.num" 2>/dev/null &
xvfb_pid=$!
wait_for 10 test -s "$work/display.num" || die "Xvfb did not start"
export DISPLAY=":$(cat "$work/display.num")"

for ((i = 0; i < busy; i++)); do
    yes >/dev/null &
    busy_pids+=($!)
done
echo "$busy of $(nproc) processors kept busy; $sweeps sweeps"

MUSTRINA_SCALE=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/run.raw" \
    "$mustrina" >/dev/null 2>"$work/app.err" &
app_pid=$!
win=$(timeout 10 xdotool search --sync --onlyvisible --name '^MUSTRINA$' | head -n 1)
[ -n "$win" ] || die "no window"
# Leaves the intro, then a sweep every 0.7 s (each lasts 0.34 s).
sleep 0.5
xdotool key F2
sleep 0.5
for ((i = 0; i < sweeps; i++)); do
    xdotool key x
    sleep 0.7
done
kill -TERM "$app_pid"
wait "$app_pid"
app_pid=
kill "${busy_pids[@]}" 2>/dev/null
busy_pids=()

od -An -td2 -v -w2 "$work/run.raw" | awk -v sweeps="$sweeps" -f "$here/sweep_check.awk"
