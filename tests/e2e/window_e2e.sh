#!/usr/bin/env bash
# The real window as a person uses it: Xvfb, the real `mustrina`, keys sent with xdotool. The
# pattern frozen by P is cut from the root window and compared pixel by pixel with what
# mustrina-render draws for the same number of passes; Print Screen's file likewise; the sweep
# of an unknown key is read back from the disk audio driver's samples (silences, length, pitches);
# SIGTERM and SIGINT end the program with status 0; without a display it says so and exits 1.
#
# Usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

mustrina=${1:?usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER}
render=${2:?usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER}

for tool in Xvfb xdotool import convert compare identify awk od timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/packages.sh test)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mustrina-e2e.XXXXXX")
xvfb_pid=
app_pid=
failed=0

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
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
    exit 1
}

step() { echo "--- $*"; }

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

step "--help names the settings"
help=$("$mustrina" --help) || fail "mustrina --help exited with $?"
for name in MUSTRINA_SCALE MUSTRINA_FULLSCREEN MUSTRINA_VOLUME MUSTRINA_SCREENSHOT_DIR MUSTRINA_STATE_FILE; do
    grep -q "$name" <<<"$help" || fail "--help does not mention $name"
done

step "without a display: one line and status 1"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$mustrina" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
[ "$status" = 1 ] || fail "without a display the status was $status, not 1"
[ "$(wc -l <"$work/nodisplay.err")" = 1 ] || fail "without a display it said: $(cat "$work/nodisplay.err")"
grep -q "mustrina-render" "$work/nodisplay.err" || fail "the message does not point to mustrina-render"

step "Xvfb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display.num" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display.num" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display.num")"

mkdir -p "$work/shots"
# A file of the user's that Print Screen must not overwrite.
echo "not a screenshot" >"$work/shots/mustrina-001.png"

start_mustrina() {
    MUSTRINA_SCALE=1 MUSTRINA_STATE_FILE="$work/state.json" MUSTRINA_SCREENSHOT_DIR="$work/shots" \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/run.raw" \
        "$mustrina" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    win=$(timeout 10 xdotool search --sync --onlyvisible --name '^MUSTRINA$' | head -n 1)
    [ -n "$win" ] || fail "no window titled MUSTRINA appeared"
}

# The window's content as a PNG, cut from the root window.
shot() {
    import -window root "$work/root.png" || return 1
    convert "$work/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info:; }

step "the window"
start_mustrina
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "${WIDTH}x${HEIGHT}" = 640x480 ] || fail "the window is ${WIDTH}x${HEIGHT} at scale 1, not 640x480"
timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true

# The intro (its frame is colour 8 at the corner) or, without it, the pattern screen (the legend's
# white swatch): either way the first frame has come.
screen_kind() {
    shot "$work/now.png" || return 1
    if [ "$(pixel "$work/now.png" 0 0)" = 555555 ]; then kind=intro; return 0; fi
    if [ "$(pixel "$work/now.png" 472 456)" = FFFFFF ]; then kind=pattern; return 0; fi
    return 1
}
wait_for 10 screen_kind || fail "neither the intro nor the pattern screen was shown"
if [ "$kind" = intro ]; then
    step "leaving the intro with F2"
    xdotool key F2
    pattern_shown() { screen_kind && [ "$kind" = pattern ]; }
    wait_for 10 pattern_shown || fail "the intro did not end on F2"
fi

step "cursor down slows the ball; P freezes the pattern: the window against mustrina-render"
sleep 0.3
xdotool key Down
sleep 0.3
rm -f "$work/state.json"
xdotool key p
wait_for 10 test -s "$work/state.json" || fail "no state file after P"
field() { grep -o "\"$1\": *[0-9]*" "$work/state.json" | grep -o '[0-9]*$'; }
passes=$(field passes)
[ -n "$passes" ] && [ "$passes" -ge 1 ] || fail "no passes in the state: $(cat "$work/state.json")"
[ "$(field tempo)" = 5926 ] || fail "after cursor down the tempo is $(field tempo), not 5926"
echo "frozen after $passes passes"
shot "$work/frozen.png" || fail "no screenshot"
"$render" --passes "$passes" --png "$work/expected.png" >/dev/null || fail "mustrina-render failed"
differ=$(compare -metric AE "$work/frozen.png" "$work/expected.png" "$work/diff.png" 2>&1)
[ "$differ" = 0 ] || fail "$differ pixels differ from mustrina-render --passes $passes (see diff.png)"

step "Print Screen saves an indexed PNG under a new name"
xdotool key Print
wait_for 5 test -s "$work/shots/mustrina-002.png" || fail "Print Screen saved no mustrina-002.png"
[ "$(cat "$work/shots/mustrina-001.png")" = "not a screenshot" ] || fail "Print Screen overwrote a file"
info=$(identify -format '%w %h %[png:IHDR.color_type]' "$work/shots/mustrina-002.png")
[[ "$info" == "640 480 3"* ]] || fail "the screenshot is '$info', not a 640 x 480 indexed PNG"
differ=$(compare -metric AE "$work/shots/mustrina-002.png" "$work/expected.png" null: 2>&1)
[ "$differ" = 0 ] || fail "the saved screen differs in $differ pixels"
xdotool key Print
wait_for 5 test -s "$work/shots/mustrina-003.png" || fail "a second Print Screen saved no mustrina-003.png"
# Had the key reached the program, the pause would have ended and the pattern moved on.
sleep 0.3
shot "$work/still.png" || fail "no screenshot"
differ=$(compare -metric AE "$work/still.png" "$work/expected.png" null: 2>&1)
[ "$differ" = 0 ] || fail "Print Screen reached the program: the pattern moved on"

step "an unknown key sounds its sweep; SIGTERM ends with status 0"
xdotool key p  # ends the pause
xdotool key x  # plays the sweep
sleep 1.2
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
[ "$status" = 0 ] || fail "after SIGTERM the status was $status, not 0"

# The sweep as the disk audio driver wrote it, judged where the recording puts its tones: a busy
# machine may wake the program late, but the sound must come out whole all the same.
od -An -td2 -v -w2 "$work/run.raw" | awk -v sweeps=1 -f "$here/sweep_check.awk" ||
    fail "the sweep is not as played"

step "SIGINT ends with status 0"
start_mustrina
sleep 0.3
kill -INT "$app_pid"
wait "$app_pid"
status=$?
app_pid=
[ "$status" = 0 ] || fail "after SIGINT the status was $status, not 0"

echo "PASS"
