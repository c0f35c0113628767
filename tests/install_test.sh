#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR gives exactly the programs, the manual pages, the
# desktop entry and the icon; every page renders without a warning in the C and the UTF-8 locale
# and the entry validates.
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
  usr/local/share/applications/mustrina.desktop
  usr/local/share/icons/hicolor/128x128/apps/mustrina.png
  usr/local/share/man/man1/mustrina-atlas.1
  usr/local/share/man/man1/mustrina-render.1
  usr/local/share/man/man1/mustrina-replay.1
  usr/local/share/man/man6/mustrina.6
)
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
done
desktop-file-validate "$dest/usr/local/share/applications/mustrina.desktop"
for p in "$dest/usr/local/$bindir"/*; do
  "$p" --version | grep -q '^mustrina' || { echo "$p --version"; exit 1; }
  "$p" --help >/dev/null || { echo "$p --help"; exit 1; }
done
echo "install ok: ${#expected[@]} files"
