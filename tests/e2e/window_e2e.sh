#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The real window as a person uses it: Xvfb, the real `mustrina`, keys sent with xdotool. The
# pattern frozen by P is cut from the root window and compared pixel by pixel with what
# mustrina-render draws for the same number of passes, and again after Alt+Enter back and forth;
# Print Screen's file likewise, with the title saying where it went or why it could not be saved;
# the sweep of an unknown key is read back from the disk audio driver's samples (silences,
# length, pitches); the window carries the build's icon; a scale too large is reduced with one
# message; the pictures folder comes from user-dirs.dirs; SIGTERM and SIGINT end the program with
# status 0; without a display it says so and exits 1. Where the small window manager jwm is
# installed, Alt+Enter is also tried under it, as on a desktop: full screen shows the whole
# screen letterboxed, and a panel that leaves 999 rows still takes a window at scale 2. Key D
# with MUSTRINA_PRINTER=pdf:FOLDER leaves a one-page PDF of the value list there, and the title
# and standard error say where it went; a printer that fails, or a FIFO that nobody reads, is
# named at once.
#
# Usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER ICON.png
# Exit status 77 (skipped) when Xvfb, xdotool, xprop, xwininfo or ImageMagick is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage="usage: window_e2e.sh MUSTRINA MUSTRINA_RENDER ICON.png"
mustrina=${1:?$usage}
render=${2:?$usage}
icon=${3:?$usage}

for tool in Xvfb xdotool xprop xwininfo import convert compare identify awk od timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/packages.sh test)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mustrina-e2e.XXXXXX")
xvfb_pid=
app_pid=
wm_pid=
failed=0

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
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

start_xvfb() {
    rm -f "$work/display.num"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display.num" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for 10 test -s "$work/display.num" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display.num")"
}

step "Xvfb"
start_xvfb

mkdir -p "$work/shots"
# A file of the user's that Print Screen must not overwrite.
echo "not a screenshot" >"$work/shots/mustrina-001.png"

# Starts the program; VAR=VALUE arguments change its environment (VAR= unsets a setting), and the
# program's own arguments are those in app_args.
app_args=()
start_mustrina() {
    env MUSTRINA_SCALE=1 MUSTRINA_STATE_FILE="$work/state.json" MUSTRINA_SCREENSHOT_DIR="$work/shots" \
        MUSTRINA_PRINTER="pdf:$work/pages" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/run.raw" "$@" \
        "$mustrina" "${app_args[@]}" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    win=$(timeout 10 xdotool search --sync --onlyvisible --name '^MUSTRINA$' | head -n 1)
    [ -n "$win" ] || fail "no window titled MUSTRINA appeared"
}

stop_mustrina() {
    kill -"$1" "$app_pid"
    wait "$app_pid"
    status=$?
    app_pid=
    [ "$status" = 0 ] || fail "after SIG$1 the status was $status, not 0"
}

# X, Y, WIDTH and HEIGHT of the window's inside on the screen (a window manager's frame left out).
geometry() {
    eval "$(xwininfo -id "$win" | awk '/Absolute upper-left X/ { print "X=" $NF }
        /Absolute upper-left Y/ { print "Y=" $NF } /Width:/ { print "WIDTH=" $NF }
        /Height:/ { print "HEIGHT=" $NF }')"
}

# The window's content as a PNG, cut from the root window.
shot() {
    import -window root "$work/root.png" || return 1
    convert "$work/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info:; }

# The window shows exactly the reference screen (after a redraw, which may take a moment).
shows() {
    shot "$work/now.png" && [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1)" = 0 ]
}

# The window no longer shows the picture: the pattern has moved on.
moved_from() {
    shot "$work/now.png" && [ "$(compare -metric AE "$work/now.png" "$1" null: 2>&1)" != 0 ]
}

# Waits up to $2 seconds until the window has shown $1 pictures after the one it shows now, each
# different from the one before: the program has run that many passes and presented them, so a
# key sent before has been read by then.
passes_shown() {
    local want=$1 end=$((SECONDS + $2)) seen=0
    shot "$work/prev.png" || return 1
    while [ "$seen" -lt "$want" ]; do
        [ "$SECONDS" -ge "$end" ] && return 1
        shot "$work/next.png" || return 1
        if [ "$(compare -metric AE "$work/prev.png" "$work/next.png" null: 2>&1)" != 0 ]; then
            seen=$((seen + 1))
            mv "$work/next.png" "$work/prev.png"
        fi
    done
}

# The pause has begun: the program waits for a key and has written its state.
paused() { test -s "$work/state.json"; }

# The window as it stands still: two pictures in a row the same, the last one presented.
still_shot() {
    shot "$work/prev.png" || return 1
    shot "$1" && [ "$(compare -metric AE "$work/prev.png" "$1" null: 2>&1)" = 0 ]
}

title() { xdotool getwindowname "$win"; }
title_is() { [ "$(title)" = "$1" ]; }

step "the window, with the build's icon"
start_mustrina
geometry
[ "${WIDTH}x${HEIGHT}" = 640x480 ] || fail "the window is ${WIDTH}x${HEIGHT} at scale 1, not 640x480"
timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
# _NET_WM_ICON: width, height, then a pixel as 0xAARRGGBB each; the same as the installed icon.
xprop -id "$win" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr -d ' ' |
    tr ',' '\n' >"$work/icon.txt"
[ "$(head -n 2 "$work/icon.txt" | tr '\n' ' ')" = "128 128 " ] ||
    fail "the window has no 128 x 128 icon: $(head -c 200 "$work/icon.txt")"
convert "$icon" -depth 8 rgb:- | od -An -tu1 -v -w3 |
    awk '{ printf "%.0f\n", 4278190080 + $1 * 65536 + $2 * 256 + $3 }' >"$work/icon-png.txt"
tail -n +3 "$work/icon.txt" | cmp -s - "$work/icon-png.txt" || fail "the window's icon is not $icon"

# The intro (its frame is colour 8 at the corner) or, without it, the pattern screen (the legend's
# white swatch): either way the first frame has come.
screen_kind() {
    shot "$work/now.png" || return 1
    if [ "$(pixel "$work/now.png" 0 0)" = 555555 ]; then kind=intro; return 0; fi
    if [ "$(pixel "$work/now.png" 472 456)" = FFFFFF ]; then kind=pattern; return 0; fi
    return 1
}
pattern_shown() { screen_kind && [ "$kind" = pattern ]; }
wait_for 10 screen_kind || fail "neither the intro nor the pattern screen was shown"
if [ "$kind" = intro ]; then
    step "leaving the intro with F2"
    xdotool key F2
    wait_for 10 pattern_shown || fail "the intro did not end on F2"
fi

step "cursor down slows the ball; P freezes the pattern: the window against mustrina-render"
# Each key goes in only once the one before has been read: the loop empties the type-ahead
# buffer whenever it takes a key, so a second key queued meanwhile would be lost.
passes_shown 2 10 || fail "the pattern does not move"
xdotool key Down
passes_shown 2 10 || fail "the pattern stopped after cursor down"
rm -f "$work/state.json"
xdotool key p
wait_for 10 paused || fail "no state file after P"
field() { grep -o "\"$1\": *[0-9]*" "$work/state.json" | grep -o '[0-9]*$'; }
passes=$(field passes)
[ -n "$passes" ] && [ "$passes" -ge 1 ] || fail "no passes in the state: $(cat "$work/state.json")"
[ "$(field tempo)" = 5926 ] || fail "after cursor down the tempo is $(field tempo), not 5926"
echo "frozen after $passes passes"
shot "$work/frozen.png" || fail "no screenshot"
"$render" --passes "$passes" --png "$work/expected.png" >/dev/null || fail "mustrina-render failed"
differ=$(compare -metric AE "$work/frozen.png" "$work/expected.png" "$work/diff.png" 2>&1)
[ "$differ" = 0 ] || fail "$differ pixels differ from mustrina-render --passes $passes (see diff.png)"

step "Alt+Enter twice, and twice again, without a window manager: the whole screen as before"
# Nothing here can make the window full screen: it stays as it is, and so must the picture.
for round in 1 2; do
    xdotool key alt+Return
    xdotool key alt+Return
    wait_for 5 shows "$work/expected.png" || fail "after $((2 * round)) toggles the window differs"
done
title_is MUSTRINA || fail "the title is '$(title)', not MUSTRINA"

step "Print Screen saves an indexed PNG under a new name"
xdotool key Print
wait_for 5 test -s "$work/shots/mustrina-002.png" || fail "Print Screen saved no mustrina-002.png"
[ "$(cat "$work/shots/mustrina-001.png")" = "not a screenshot" ] || fail "Print Screen overwrote a file"
info=$(identify -format '%w %h %[png:IHDR.color_type]' "$work/shots/mustrina-002.png")
[[ "$info" == "640 480 3"* ]] || fail "the screenshot is '$info', not a 640 x 480 indexed PNG"
differ=$(compare -metric AE "$work/shots/mustrina-002.png" "$work/expected.png" null: 2>&1)
[ "$differ" = 0 ] || fail "the saved screen differs in $differ pixels"
saved="MUSTRINA - screen saved as $work/shots/mustrina-002.png"
wait_for 2 title_is "$saved" || fail "the title is '$(title)', not '$saved'"
grep -qxF "mustrina: screen saved as $work/shots/mustrina-002.png" "$work/app.err" ||
    fail "standard error does not say where the screen went"
xdotool key Print
wait_for 5 test -s "$work/shots/mustrina-003.png" || fail "a second Print Screen saved no mustrina-003.png"
wait_for 2 title_is "MUSTRINA - screen saved as $work/shots/mustrina-003.png" ||
    fail "the title is '$(title)' after the second Print Screen"
# Had the key reached the program, the pause would have ended and the pattern moved on: the
# window must show the frozen pattern in every one of several pictures.
for look in 1 2 3 4 5; do
    shows "$work/expected.png" || fail "Print Screen reached the program: the pattern moved on"
done

step "Print Screen's picture carries its recipe: mustrina-render --from draws its work area again"
"$render" --from "$work/shots/mustrina-002.png" --png "$work/from.png" >/dev/null ||
    fail "mustrina-render --from cannot read the screenshot's recipe"
/usr/bin/convert "$work/shots/mustrina-002.png" -crop 640x384+0+0 +repage "$work/shot-area.png"
/usr/bin/convert "$work/from.png" -crop 640x384+0+0 +repage "$work/from-area.png"
differ=$(compare -metric AE "$work/shot-area.png" "$work/from-area.png" null: 2>&1)
[ "$differ" = 0 ] || fail "--from of the screenshot differs in $differ pixels of the work area"

step "Scroll Lock records the screen as a GIF, the title saying so meanwhile"
xdotool key Scroll_Lock
recording="MUSTRINA - recording into $work/shots (Scroll Lock ends it)"
wait_for 2 title_is "$recording" || fail "the title is '$(title)', not '$recording'"
xdotool key p  # the pattern goes on meanwhile
wait_for 10 moved_from "$work/expected.png" || fail "P did not end the pause"
passes_shown 6 20 || fail "the pattern does not move while it is recorded"
# The film takes its name only when it is whole.
[ ! -e "$work/shots/mustrina-001.gif" ] || fail "mustrina-001.gif is there before the recording ended"
rm -f "$work/state.json"
xdotool key p
wait_for 10 paused || fail "P did not pause the pattern again"
wait_for 10 still_shot "$work/paused.png" || fail "the paused pattern does not stand still"
xdotool key Scroll_Lock
saved="MUSTRINA - recording saved as $work/shots/mustrina-001.gif"
wait_for 5 title_is "$saved" || fail "the title is '$(title)', not '$saved'"
frames=$(identify -format '%n\n' "$work/shots/mustrina-001.gif" 2>/dev/null | head -n 1)
[ "${frames:-0}" -ge 5 ] || fail "the recording has ${frames:-no} frames, not at least 5"

step "an unknown key sounds its sweep; SIGTERM ends with status 0"
# The sweep as the disk audio driver wrote it, judged where the recording puts its tones: a busy
# machine may wake the program late, but the sound must come out whole all the same.
sweep_written() {
    od -An -td2 -v -w2 "$work/run.raw" | awk -v sweeps=1 -f "$here/sweep_check.awk" >"$work/sweep.txt"
}
xdotool key p  # ends the pause
wait_for 10 moved_from "$work/paused.png" || fail "P did not end the pause"
xdotool key x  # plays the sweep
wait_for 20 sweep_written || fail "the sweep was not written as played: $(cat "$work/sweep.txt")"
# A few seconds after the last picture the title is the program's name again.
wait_for 8 title_is MUSTRINA || fail "the title stayed '$(title)'"
stop_mustrina TERM
od -An -td2 -v -w2 "$work/run.raw" | awk -v sweeps=1 -f "$here/sweep_check.awk" ||
    fail "the sweep is not as played"

step "key D prints the value list as a PDF page"
mkdir -p "$work/pages"
start_mustrina
timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
wait_for 10 screen_kind || fail "neither the intro nor the pattern screen was shown"
if [ "$kind" = intro ]; then
    xdotool key F2
    wait_for 10 pattern_shown || fail "the intro did not end on F2"
fi
geometry
passes_shown 2 10 || fail "the pattern does not move"
xdotool key d
wait_for 10 test -s "$work/pages/mustrina-page-001.pdf" || fail "key D left no mustrina-page-001.pdf"
if command -v pdftotext >/dev/null 2>&1; then
    text=$(pdftotext -layout "$work/pages/mustrina-page-001.pdf" -) || fail "pdftotext cannot read the page"
    grep -q "Werteliste für > MUSTRINA <" <<<"$text" || fail "the page is not the value list: $text"
fi
printed="printed to $work/pages/mustrina-page-001.pdf"
wait_for 5 title_is "MUSTRINA - $printed" || fail "after key D the title is '$(title)', not 'MUSTRINA - $printed'"
wait_for 5 grep -qxF "mustrina: $printed" "$work/app.err" || fail "standard error does not say where the page went"
stop_mustrina TERM

# Starts the program and leaves the intro; returns once the pattern runs.
start_with_pattern() {
    start_mustrina "$@"
    timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
    wait_for 10 screen_kind || fail "neither the intro nor the pattern screen was shown"
    if [ "$kind" = intro ]; then
        xdotool key F2
        wait_for 10 pattern_shown || fail "the intro did not end on F2"
    fi
    geometry
    passes_shown 2 10 || fail "the pattern does not move"
}

step "mustrina --from a picture starts with its pattern once the intro is left"
"$render" --x 9 --y 9 --h 14 --b 22 --s 18 --i 1 --a 11 --passes 5 --png "$work/recipe.png" >/dev/null ||
    fail "mustrina-render failed"
app_args=(--from "$work/recipe.png" --mirror)
start_with_pattern
app_args=()
rm -f "$work/state.json"
xdotool key p
wait_for 10 paused || fail "no state file after P"
passes=$(field passes)
"$render" --x 9 --y 9 --h 14 --b 22 --s 18 --i 1 --a 11 --mirror --passes "$passes" \
    --png "$work/expected-from.png" >/dev/null || fail "mustrina-render failed"
wait_for 5 shows "$work/expected-from.png" || fail "the window does not show the picture's pattern after $passes passes"
stop_mustrina TERM

step "a printer that fails is named, with MUSTRINA_PRINTER, on standard error and in the title"
start_with_pattern MUSTRINA_PRINTER="$work/no-such-lp"
xdotool key d
printer_failed="the printer $work/no-such-lp is not there (Fehler 68); MUSTRINA_PRINTER chooses another printer"
wait_for 10 grep -qxF "mustrina: $printer_failed" "$work/app.err" || fail "standard error does not name the printer: $(cat "$work/app.err")"
wait_for 5 title_is "MUSTRINA - $printer_failed" || fail "the title is '$(title)'"
stop_mustrina TERM

step "a FIFO that nobody reads is named in the title at once, while the program waits for a reader"
mkfifo "$work/fifo"
start_with_pattern MUSTRINA_PRINTER="$work/fifo"
xdotool key d
waiting="the printer $work/fifo is a FIFO that nobody reads; waiting 10 s for a reader, then Fehler 24"
wait_for 5 title_is "MUSTRINA - $waiting" || fail "the title is '$(title)', not 'MUSTRINA - $waiting'"
grep -qxF "mustrina: $waiting" "$work/app.err" || fail "standard error does not say what the printer waits for"
stop_mustrina TERM

step "a picture that cannot be saved says why in the title; SIGINT ends with status 0"
start_mustrina
rm -rf "$work/shots"
xdotool key Print
why="cannot save the screen in $work/shots: No such file or directory"
wait_for 5 title_is "MUSTRINA - $why" || fail "the title is '$(title)', not 'MUSTRINA - $why'"
grep -qxF "mustrina: $why" "$work/app.err" || fail "standard error does not say why"
stop_mustrina INT

step "SIGHUP in the middle of a recording: saved whole, status 0, nothing else left"
mkdir -p "$work/shots" "$work/elsewhere"
# The state file through a link, as a shell's redirection writes it: the link stays.
ln -s elsewhere/state.json "$work/state-link.json"
start_mustrina MUSTRINA_STATE_FILE="$work/state-link.json"
xdotool key Scroll_Lock
wait_for 5 title_is "MUSTRINA - recording into $work/shots (Scroll Lock ends it)" ||
    fail "the title is '$(title)'"
timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key F2  # leaves the intro
sleep 0.3
xdotool key p  # a wait for a key writes the state file
wait_for 10 test -s "$work/elsewhere/state.json" || fail "no state file through its link"
stop_mustrina HUP
frames=$(identify -format '%n\n' "$work/shots/mustrina-001.gif" 2>/dev/null | head -n 1)
[ "${frames:-0}" -ge 2 ] || fail "after SIGHUP the recording has ${frames:-no} frames"
leftover=$(find "$work/shots" -name '.*' -type f)
[ -z "$leftover" ] || fail "left behind: $leftover"
grep -qxF "mustrina: recording saved as $work/shots/mustrina-001.gif" "$work/app.err" ||
    fail "standard error does not say where the recording went"
[ -L "$work/state-link.json" ] || fail "the state file's link was replaced"
grep -q '"passes"' "$work/elsewhere/state.json" || fail "the state file was not written through its link"

step "SIGINT, SIGTERM and SIGHUP at a random moment of a recording: each film saved whole"
rm -rf "$work/shots"
mkdir -p "$work/shots"
number=0
for sig in INT TERM HUP INT TERM HUP; do
    start_mustrina SDL_AUDIODRIVER=dummy
    xdotool key Scroll_Lock
    wait_for 5 title_is "MUSTRINA - recording into $work/shots (Scroll Lock ends it)" ||
        fail "the title is '$(title)'"
    # Whatever the moment, the film comes out whole and nothing else is left.
    sleep "0.$((RANDOM % 10))"
    stop_mustrina "$sig"
    number=$((number + 1))
    film=$(printf '%s/shots/mustrina-%03d.gif' "$work" "$number")
    frames=$(identify -format '%n\n' "$film" 2>/dev/null | head -n 1)
    [ "${frames:-0}" -ge 1 ] || fail "after SIG$sig $film is not a whole GIF"
    leftover=$(find "$work/shots" -name '.*' -type f)
    [ -z "$leftover" ] || fail "after SIG$sig left behind: $leftover"
done

step "the pictures folder from ~/.config/user-dirs.dirs; a scale too large for the desktop"
mkdir -p "$work/home/.config" "$work/home/Bilder"
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$work/home/.config/user-dirs.dirs"
start_mustrina MUSTRINA_SCREENSHOT_DIR= XDG_PICTURES_DIR= XDG_CONFIG_HOME= HOME="$work/home" \
    MUSTRINA_SCALE=3 SDL_AUDIODRIVER=dummy
geometry
[ "${WIDTH}x${HEIGHT}" = 1280x960 ] || fail "MUSTRINA_SCALE=3 on 1280 x 1024 gave ${WIDTH}x${HEIGHT}, not 1280x960"
[ "$(grep -c 'MUSTRINA_SCALE=3' "$work/app.err")" = 1 ] || fail "no one message about the scale"
grep -q 'using scale 2' "$work/app.err" || fail "the message does not name scale 2"
xdotool key Print
wait_for 5 test -s "$work/home/Bilder/mustrina-001.png" || fail "Print Screen saved nothing in ~/Bilder"
wait_for 2 title_is "MUSTRINA - screen saved as $work/home/Bilder/mustrina-001.png" ||
    fail "the title is '$(title)'"
stop_mustrina TERM

if command -v jwm >/dev/null 2>&1; then
    step "Alt+Enter under a window manager (jwm): full screen letterboxed, and back, four times"
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    start_xvfb
    HOME="$work/home" jwm >"$work/jwm.log" 2>&1 &
    wm_pid=$!
    wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    wait_for 10 wm_ready || fail "jwm did not start: $(cat "$work/jwm.log")"
    mkdir -p "$work/shots"
    start_mustrina SDL_AUDIODRIVER=dummy
    timeout 5 xdotool windowactivate --sync "$win" 2>/dev/null || true
    # The window manager places the window after it appears.
    placed_and_shown() { geometry && screen_kind; }
    wait_for 10 placed_and_shown || fail "nothing shown under jwm"
    if [ "$kind" = intro ]; then
        xdotool key F2
        wait_for 10 pattern_shown || fail "the intro did not end on F2 under jwm"
    fi
    passes_shown 2 10 || fail "the pattern does not move under jwm"
    rm -f "$work/state.json"
    xdotool key p
    wait_for 10 test -s "$work/state.json" || fail "no state file after P under jwm"
    passes=$(field passes)
    "$render" --passes "$passes" --png "$work/expected.png" >/dev/null || fail "mustrina-render failed"
    wait_for 5 shows "$work/expected.png" || fail "under jwm the window differs from the reference"
    windowed=("$X" "$Y" "$WIDTH" "$HEIGHT")
    # Full screen at 1280 x 1024: the screen at scale 2, 32 black rows above and below it.
    full_screen_shows() {
        import -window root "$work/root.png" || return 1
        convert "$work/root.png" -crop 1280x960+0+32 +repage -sample 50% "$work/full.png" &&
            [ "$(compare -metric AE "$work/full.png" "$work/expected.png" null: 2>&1)" = 0 ] &&
            [ "$(convert "$work/root.png" -crop 1280x32+0+0 +repage -format '%[fx:maxima]' info:)" = 0 ] &&
            [ "$(convert "$work/root.png" -crop 1280x32+0+992 +repage -format '%[fx:maxima]' info:)" = 0 ]
    }
    for toggle in 1 2 3 4; do
        xdotool key alt+Return
        if [ $((toggle % 2)) = 1 ]; then
            wait_for 5 full_screen_shows || fail "toggle $toggle: full screen does not show the whole screen"
        else
            X=${windowed[0]} Y=${windowed[1]} WIDTH=${windowed[2]} HEIGHT=${windowed[3]}
            wait_for 5 shows "$work/expected.png" || fail "toggle $toggle: the window differs"
        fi
    done
    stop_mustrina TERM

    # A panel of 25 rows at the bottom leaves 999 of the 1024 rows. Windows without a frame
    # first (jwm cannot leave out only the side borders, and it narrows a window that is
    # wider, frame included, than the desktop); then jwm's own frame, which the program
    # measures.
    panel_jwm() {
        kill "$wm_pid"
        wait "$wm_pid" 2>/dev/null
        printf '%s\n' '<?xml version="1.0"?>' '<JWM>' \
            '  <Tray x="0" y="-1" height="25" autohide="off"><Spacer/></Tray>' "$1" '</JWM>' \
            >"$work/jwmrc"
        xprop -root -remove _NET_WORKAREA
        HOME="$work/home" jwm -f "$work/jwmrc" >"$work/jwm.log" 2>&1 &
        wm_pid=$!
        workarea_999() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, 0, 1280, 999'; }
        wait_for 10 workarea_999 || fail "jwm's panel did not leave 999 rows: $(xprop -root _NET_WORKAREA)"
    }
    step "under jwm with a panel leaving 999 rows: MUSTRINA_SCALE=2 and the automatic choice open 1280 x 960"
    panel_jwm '  <Group><Option>noborder</Option></Group>'
    for scale in 2 ""; do
        start_mustrina MUSTRINA_SCALE="$scale" SDL_AUDIODRIVER=dummy
        sized_1280() { geometry && [ "${WIDTH}x${HEIGHT}" = 1280x960 ]; }
        wait_for 10 sized_1280 || fail "MUSTRINA_SCALE='$scale' gave ${WIDTH}x${HEIGHT}, not 1280x960"
        ! grep -q 'MUSTRINA_SCALE' "$work/app.err" || fail "a message about the scale: $(cat "$work/app.err")"
        stop_mustrina TERM
    done
    step "under jwm's frame the window with its frame does not fit at scale 2: scale 1, and why"
    panel_jwm ''
    start_mustrina MUSTRINA_SCALE=2 SDL_AUDIODRIVER=dummy
    sized_640() { geometry && [ "${WIDTH}x${HEIGHT}" = 640x480 ]; }
    wait_for 10 sized_640 || fail "MUSTRINA_SCALE=2 in jwm's frame gave ${WIDTH}x${HEIGHT}, not 640x480"
    grep -q 'MUSTRINA_SCALE=2 makes a 1280 x 960 window, 12[0-9][0-9] x [0-9]* with its frame, larger than the desktop.s usable 1280 x 999; using scale 1' \
        "$work/app.err" || fail "the message does not say why: $(cat "$work/app.err")"
    stop_mustrina TERM
else
    echo "--- (jwm is not installed: Alt+Enter under a window manager not tried)"
fi

echo "PASS"
