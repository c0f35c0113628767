#!/usr/bin/env bash
# The real window as a person uses it: Xvfb, the real `mustrina`, keys sent with xdotool. The
# pattern frozen by P is cut from the root window and compared pixel by pixel with what
# mustrina-render draws for the same number of passes; Print Screen's file likewise; the sweep
# of an unknown key is read back from the disk audio driver's samples (length and pitches);
# SIGTERM and SIGINT end the program with status 0; key D with MUSTRINA_PRINTER=pdf:FOLDER
# leaves a one-page PDF of the value list there; without a display it says so and exits 1.
#
# Usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or sox is missing.
set -uo pipefail

mustrina=${1:?usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER}
render=${2:?usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER}

for tool in Xvfb xdotool import convert compare identify sox awk timeout; do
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
        MUSTRINA_PRINTER="pdf:$work/pages" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/run.raw" \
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

# The sweep: 13 tones from 800 Hz up to 2000 Hz, then 20 from 2000 Hz down to 100 Hz, each
# 6 periods of the 582.6 Hz sound clock (10.3 ms), with nothing between them.
sox -t raw -r 48000 -e signed -b 16 -c 1 "$work/run.raw" -t dat "$work/run.dat" || fail "sox cannot read the audio"
awk -v rate=48000 '
    /^;/ { next }
    { v[n++] = $2 }
    END {
        first = -1
        for (i = 0; i < n; i++) if (v[i] > 0.01 || v[i] < -0.01) { if (first < 0) first = i; last = i }
        if (first < 0) { print "FAIL: no sound at all"; exit 1 }
        tone = 6 * 500000 / 6068.75      # samples per tone
        len = (last - first + 1) / rate
        printf "sound of %.4f s (33 tones: %.4f s)\n", len, 33 * tone / rate
        bad = 0
        if (len < 0.92 * 33 * tone / rate || len > 1.08 * 33 * tone / rate) { print "FAIL: the sweep has the wrong length"; bad = 1 }
        for (k = 0; k < 33; k++) {
            want = k < 13 ? 800 + 100 * k : 2000 - 100 * (k - 13)
            if (want < 500) continue
            from = int(first + (k + 0.2) * tone); to = int(first + (k + 0.8) * tone)
            c = 0
            for (i = from + 1; i <= to; i++)
                if (v[i - 1] < 0 && v[i] >= 0) { t = (i - 1) + v[i - 1] / (v[i - 1] - v[i]); if (c == 0) t0 = t; t1 = t; c++ }
            got = c > 1 ? (c - 1) * rate / (t1 - t0) : 0
            pitches = pitches sprintf(" %.0f", got)
            if (got < 0.95 * want || got > 1.05 * want) { printf "FAIL: tone %d is %.0f Hz, not %d Hz\n", k + 1, got, want; bad = 1 }
        }
        print "pitches (Hz):" pitches
        exit bad
    }' "$work/run.dat" || fail "the sweep is not as played"

step "key D prints the value list as a PDF page; SIGINT ends with status 0"
mkdir -p "$work/pages"
start_mustrina
timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
wait_for 10 screen_kind || fail "neither the intro nor the pattern screen was shown"
[ "$kind" = intro ] && xdotool key F2
sleep 0.3
xdotool key d
wait_for 10 test -s "$work/pages/mustrina-page-001.pdf" || fail "key D left no mustrina-page-001.pdf"
if command -v pdftotext >/dev/null 2>&1; then
    text=$(pdftotext -layout "$work/pages/mustrina-page-001.pdf" -) || fail "pdftotext cannot read the page"
    grep -q "Werteliste für > MUSTRINA <" <<<"$text" || fail "the page is not the value list: $text"
fi
kill -INT "$app_pid"
wait "$app_pid"
status=$?
app_pid=
[ "$status" = 0 ] || fail "after SIGINT the status was $status, not 0"

echo "PASS"
