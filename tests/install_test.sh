#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# cmake --install into a temporary DESTDIR gives exactly the programs, the manual pages, the
# desktop entry, the software centres' entry and the icon in the theme's sizes; every page renders
# without a warning in the C and the UTF-8 locale and passes mandoc's lint, the desktop entry and
# the metainfo validate (the metainfo's screenshots are not fetched: no network), and every icon
# is as large as its folder says.
set -euo pipefail
build=$1
with_window=$2   # ON when the SDL program is built
bindir=${3:-bin} # where the programs go below the prefix (the Debian package: games)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >/dev/null

expected=(
  "usr/local/$bindir/mustrina-atlas"
  "usr/local/$bindir/mustrina-render"
  "usr/local/$bindir/mustrina-replay"
  usr/local/share/applications/org.mustrina.mustrina.desktop
  usr/local/share/metainfo/org.mustrina.mustrina.metainfo.xml
  usr/local/share/man/man1/mustrina-atlas.1
  usr/local/share/man/man1/mustrina-render.1
  usr/local/share/man/man1/mustrina-replay.1
  usr/local/share/man/man6/mustrina.6
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/local/share/icons/hicolor/${size}x${size}/apps/mustrina.png")
done
[ "$with_window" = ON ] && expected+=("usr/local/$bindir/mustrina")
want=$(printf '%s\n' "${expected[@]}" | sort)
got=$(cd "$dest" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$want" != "$got" ]; then
  echo "installed files differ:"; diff <(echo "$want") <(echo "$got") || true
  exit 1
fi
# A page must read cleanly wherever it is read: a machine without a UTF-8 locale formats it for
# plain ASCII, where groff has no form for many special characters and says so.
for page in "$dest"/usr/local/share/man/man*/*; do
  for locale in C C.UTF-8; do
    for device in "" -Tascii -Tutf8; do
      out=$(LC_ALL=$locale MANWIDTH=80 man $device -l "$page" 2>&1 >/dev/null) ||
        { echo "LC_ALL=$locale man $device -l $page failed"; exit 1; }
      [ -z "$out" ] || { echo "LC_ALL=$locale man $device -l $page: $out"; exit 1; }
    done
  done
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$page"; then echo "$page is not ASCII"; exit 1; fi
  lint=$(mandoc -T lint "$page" 2>&1) || true
  [ -z "$lint" ] || { echo "mandoc -T lint $page:"; echo "$lint"; exit 1; }
  grep -q '^\.SH EXIT STATUS' "$page" || { echo "$page has no EXIT STATUS"; exit 1; }
  grep -q '^\.SH ENVIRONMENT' "$page" || { echo "$page has no ENVIRONMENT"; exit 1; }
  ! grep -q '@MUSTRINA_' "$page" || { echo "$page: a placeholder is left"; exit 1; }
done
desktop-file-validate "$dest/usr/local/share/applications/org.mustrina.mustrina.desktop"
# Everything but the screenshots' addresses, which only the network can check.
appstreamcli validate --pedantic --no-net --explain \
  "$dest/usr/local/share/metainfo/org.mustrina.mustrina.metainfo.xml" >"$dest/appstream.txt" 2>&1 ||
  { cat "$dest/appstream.txt"; exit 1; }
if grep -q '^[EWIP]:' "$dest/appstream.txt"; then cat "$dest/appstream.txt"; exit 1; fi
for size in 16 24 32 48 64 128 256; do
  icon=$dest/usr/local/share/icons/hicolor/${size}x${size}/apps/mustrina.png
  # The PNG's width and height, bytes 16..23 of the file.
  got=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$got" = "${size}x${size}" ] || { echo "$icon is $got"; exit 1; }
done
for p in "$dest/usr/local/$bindir"/*; do
  "$p" --version | grep -q '^mustrina' || { echo "$p --version"; exit 1; }
  "$p" --help >/dev/null || { echo "$p --help"; exit 1; }
done
echo "install ok: ${#expected[@]} files"
