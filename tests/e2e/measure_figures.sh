#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The window program's figures, measured under Xvfb at the default settings: passes per second at
# several tempos against the tempo delay's own rate (100,000 / tempo), CPU use at the default
# tempo, in the intro and while the pause waits for a key, and peak memory. Run on demand; it
# takes about two minutes. The pass counts come from MUSTRINA_STATE_FILE, written when P pauses.
#
# Usage: measure_figures.sh MUSTRINA [SECONDS_PER_TEMPO]
set -uo pipefail

mustrina=${1:?usage: measure_figures.sh MUSTRINA [SECONDS_PER_TEMPO]}
span=${2:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/mustrina-figures.XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
die() { echo "measure_figures: $*" >&2; exit 1; }

wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.02
    done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display.num" 2>/dev/null &
xvfb_pid=$!
wait_for 10 test -s "$work/display.num" || die "Xvfb did not start"
export DISPLAY=":$(cat "$work/display.num")"

state="$work/state.json"
MUSTRINA_STATE_FILE="$state" SDL_AUDIODRIVER=dummy "$mustrina" >/dev/null 2>"$work/app.err" &
app_pid=$!
win=$(timeout 10 xdotool search --sync --onlyvisible --name '^MUSTRINA$' | head -n 1)
[ -n "$win" ] || die "no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
clk=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
now() { date +%s.%N; }
# CPU use over a number of seconds, in percent of one core.
cpu_over() {
    local a b
    a=$(cpu_ticks)
    sleep "$1"
    b=$(cpu_ticks)
    awk -v d=$((b - a)) -v s="$1" -v c="$clk" 'BEGIN { printf "%.1f", 100 * d / (s * c) }'
}
field() { grep -o "\"$1\": *[0-9]*" "$state" | grep -o '[0-9]*$'; }
mtime() { stat -c '%.9Y' "$state"; }

# P pauses: the state is written as the wait for a key begins.
pause() {
    rm -f "$state"
    xdotool key p
    wait_for 20 test -s "$state" || die "no state after P"
}

sleep 1
echo "scale $((WIDTH / 640)), window ${WIDTH}x${HEIGHT}"
echo "CPU in the intro: $(cpu_over 3) %"
xdotool key F2
sleep 1
echo "CPU at the default tempo: $(cpu_over "$span") %"
pause
echo "CPU while the pause waits for a key: $(cpu_over "$span") %"

# The tempos reached from 5555 with cursor up (tempo := tempo - 1 - floor(tempo / 15)).
targets=(5555 1054 523 100 51 20 10 2)
tempo=$(field tempo)
echo
echo "| tempo | expected passes/s | measured passes/s | measured / expected | CPU % |"
echo "|---:|---:|---:|---:|---:|"
for target in "${targets[@]}"; do
    xdotool key p  # on from the pause
    while [ "$tempo" -gt "$target" ]; do
        xdotool key Up
        tempo=$((tempo - 1 - tempo / 15))
        [ "$tempo" -lt 2 ] && tempo=2
        sleep 0.12
    done
    sleep 0.5
    pause
    [ "$(field tempo)" = "$tempo" ] || die "tempo is $(field tempo), expected $tempo"
    n1=$(field passes)
    xdotool key p
    t1=$(now)
    cpu=$(cpu_over "$span")
    pause
    n2=$(field passes)
    t2=$(mtime)
    awk -v t="$tempo" -v n="$((n2 - n1))" -v a="$t1" -v b="$t2" -v c="$cpu" 'BEGIN {
        e = 100000 / t; m = n / (b - a)
        printf "| %d | %.1f | %.1f | %.3f | %s |\n", t, e, m, m / e, c }'
done
echo
echo "peak memory (VmHWM): $(awk '/VmHWM/ { print $2, $3 }' "/proc/$app_pid/status")"
kill -TERM "$app_pid"
wait "$app_pid"
echo "exit status after SIGTERM: $?"
app_pid=
