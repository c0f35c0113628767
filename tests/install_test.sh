#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR gives exactly the programs, the manual pages, the
# desktop entry and the icon; every page renders and the entry validates.
set -euo pipefail
build=$1
with_window=$2   # ON when the SDL program is built
bindir=${3:-bin} # where the programs go below the prefix (the Debian package: games)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >/dev/null

expected=(
  "usr/local/$bindir/mustrina-render"
  "usr/local/$bindir/mustrina-replay"
  usr/local/share/applications/mustrina.desktop
  usr/local/share/icons/hicolor/128x128/apps/mustrina.png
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
# The pages are ASCII and format without a warning in any locale, the plain C one included.
for page in "$dest"/usr/local/share/man/man*/*; do
  out=$(LC_ALL=C man --warnings -l "$page" 2>&1 >/dev/null) || { echo "man -l $page failed"; exit 1; }
  [ -z "$out" ] || { echo "man -l $page: $out"; exit 1; }
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$page"; then echo "$page is not ASCII"; exit 1; fi
done
desktop-file-validate "$dest/usr/local/share/applications/mustrina.desktop"
for p in "$dest/usr/local/$bindir"/*; do
  "$p" --version | grep -q '^mustrina' || { echo "$p --version"; exit 1; }
  "$p" --help >/dev/null || { echo "$p --help"; exit 1; }
done
echo "install ok: ${#expected[@]} files"
