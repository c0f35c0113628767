#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# A window recording into a folder on a 64 KiB tmpfs: the disk fills, the recording stops with
# its reason in the title and on standard error, leaves no file, and the program runs on.
# Needs to mount a tmpfs (root, or a namespace that allows it); exit status 77 (skipped) where
# that is not allowed or Xvfb or xdotool is missing.
set -u
usage="usage: $0 MUSTRINA"
mustrina=${1:?$usage}

for tool in Xvfb xdotool mount umount timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/packages.sh test)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mustrina-full.XXXXXX")
small="$work/small"
mkdir -p "$small"
if ! mount -t tmpfs -o size=64k tmpfs "$small" 2>"$work/mount.err"; then
    echo "SKIP: cannot mount a tmpfs here: $(cat "$work/mount.err")"
    rm -rf "$work"
    exit 77
fi
xvfb_pid=
app_pid=
failed=0

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    umount "$small" 2>/dev/null
    if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "files kept in $work"; fi
}
trap cleanup EXIT

fail() {
    failed=1
    echo "FAIL: $*"
    if [ -s "$work/app.err" ]; then
        echo "--- mustrina's standard error:"
        cat "$work/app.err"
    fi
    ls -la "$small"
    exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.05
    done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display.num" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display.num" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display.num")"

env MUSTRINA_SCALE=1 MUSTRINA_SCREENSHOT_DIR="$small" SDL_AUDIODRIVER=dummy \
    "$mustrina" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
win=$(timeout 10 xdotool search --sync --onlyvisible --name '^MUSTRINA$' | head -n 1)
[ -n "$win" ] || fail "no window titled MUSTRINA appeared"
title() { xdotool getwindowname "$win"; }
title_is() { [ "$(title)" = "$1" ]; }
timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true

echo "--- the intro left, a recording begun into the small folder"
xdotool key F2
sleep 0.3
xdotool key Scroll_Lock
wait_for 5 title_is "MUSTRINA - recording into $small (Scroll Lock ends it)" ||
    fail "the title is '$(title)'"

echo "--- the disk fills: the recording stops and says why"
why="recording stopped: cannot write $small: No space left on device"
wait_for 60 title_is "MUSTRINA - $why" || fail "the title is '$(title)', not 'MUSTRINA - $why'"
grep -qxF "mustrina: $why" "$work/app.err" || fail "standard error does not say why"
[ -z "$(ls -A "$small")" ] || fail "the full folder holds: $(ls -A "$small")"

echo "--- the program runs on: the title is its name again, and SIGTERM ends it with 0"
wait_for 10 title_is MUSTRINA || fail "the title stayed '$(title)'"
kill -0 "$app_pid" || fail "the program ended"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
[ "$status" = 0 ] || fail "after SIGTERM the status was $status, not 0"
echo "PASS"
