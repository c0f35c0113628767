#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Puts the licence header at the top of every source file that lacks it, in the comment syntax of
# the file's language: two lines, the SPDX copyright text and the SPDX licence identifier line
# (after a "#!" line, an XML declaration or an HTML doctype, which must stay first). Files that
# cannot carry a comment are covered by .reuse/dep5 instead and left alone. Running it again
# changes nothing.
#
# Usage: scripts/licence-headers.sh [--check] [FILE...]
#   without files: every file that git knows of;  --check: change nothing, name the files that
#   lack the header (or whose kind has no known comment syntax) and fail if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

# REUSE-IgnoreStart (these are the texts to write, not this file's own licence)
copyright="SPDX-FileCopyrightText: 2026 MUSTRINA developers"
licence="SPDX-License-Identifier: GPL-2.0-or-later"
# REUSE-IgnoreEnd

check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files)
fi

# The globs of .reuse/dep5's Files: fields (continuation lines included).
mapfile -t covered < <(awk '
  /^Files:/ { sub(/^Files:[ \t]*/, ""); on = 1 }
  /^[A-Za-z-]+:/ && !/^Files:/ { on = 0 }
  on { sub(/^[ \t]+/, ""); n = split($0, g, /[ \t]+/); for (i = 1; i <= n; i++) if (g[i] != "") print g[i] }
' .reuse/dep5)

is_covered() {
  local f=$1 glob
  case "$f" in
    COPYING | LICENSES/* | .reuse/dep5) return 0 ;;
  esac
  for glob in "${covered[@]}"; do
    # shellcheck disable=SC2053  # the glob is meant to match
    [[ $f == $glob ]] && return 0
  done
  return 1
}

# The comment syntax for a file: "line PREFIX" or "block OPEN CLOSE"; empty when unknown.
style_of() {
  local f=$1
  case "$f" in
    *.cpp | *.h | *.hpp | *.c | *.js | *.mjs | *.cjs) echo "line //" ;;
    # CSS knows only the block comment: a "//" line would swallow the first rule.
    *.css) echo "block /* */" ;;
    *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.awk | *.py | *.supp | *.toml | *.yml | \
      *.yaml | *.desktop | .gitignore | */.gitignore | .clang-format | .ci/run | debian/rules | \
      debian/control | debian/*.lintian-overrides | debian/source/lintian-overrides | \
      debian/watch | debian/*.install | debian/*.links | debian/*.docs | debian/tests/control)
      echo "line #" ;;
    *.1 | *.6 | *.1.in | *.6.in) echo 'line .\"' ;;
    *.md | *.html | *.xml | *.xml.in | *.svg) echo "block <!-- -->" ;;
    *)
      # A script without an extension names its interpreter.
      if head -c 2 "$f" 2>/dev/null | grep -q '^#!'; then echo "line #"; fi ;;
  esac
}

has_header() { head -n 12 "$1" | grep -q 'SPDX-License-Identifier:'; }

add_header() {
  local f=$1 style=$2 kind prefix open close header first tmp
  read -r kind prefix close <<<"$style"
  if [ "$kind" = line ]; then
    header="$prefix $copyright"$'\n'"$prefix $licence"
  else
    open=$prefix
    header="$open $copyright $close"$'\n'"$open $licence $close"
  fi
  first=$(head -n 1 "$f")
  tmp=$(mktemp "$f.XXXXXX")
  # Keep the file's permissions (a script stays executable).
  chmod --reference="$f" "$tmp"
  case "$first" in
    '#!'* | '<?xml'* | '<!DOCTYPE'* | '<!doctype'*)
      { printf '%s\n' "$first" "$header"; tail -n +2 "$f"; } >"$tmp" ;;
    *)
      { printf '%s\n' "$header"; cat "$f"; } >"$tmp" ;;
  esac
  mv "$tmp" "$f"
}

missing=() unknown=() added=0
for f in "${files[@]}"; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  is_covered "$f" && continue
  has_header "$f" && continue
  style=$(style_of "$f")
  if [ -z "$style" ]; then
    unknown+=("$f")
    continue
  fi
  if $check; then
    missing+=("$f")
  else
    add_header "$f" "$style"
    added=$((added + 1))
  fi
done

status=0
if [ ${#unknown[@]} -gt 0 ]; then
  echo "no comment syntax known (add one here, or the file to .reuse/dep5):" >&2
  printf '  %s\n' "${unknown[@]}" >&2
  status=1
fi
if $check; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "without the licence header (scripts/licence-headers.sh adds it):" >&2
    printf '  %s\n' "${missing[@]}" >&2
    status=1
  else
    [ $status -eq 0 ] && echo "every file has its licence header or is covered by .reuse/dep5"
  fi
else
  echo "licence header added to $added files"
fi
exit $status
