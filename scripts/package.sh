#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian source and binary packages the Debian way (dpkg-buildpackage -us -uc) from a
# clean copy of what is committed, checks that the programs print the package's version, and runs
# lintian on the .changes, the .dsc and the .deb, failing on any error or warning. The .dsc, the
# source tarball, the .deb, .changes and .buildinfo land in build-deb/. As root it installs the packaging tools and the build
# dependencies named in debian/control; as another user it prints the apt-get lines and stops.
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES work as usual (default: parallel=$(nproc)).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build-deb

scripts/packages.sh package
if ! dpkg-checkbuilddeps 2>/dev/null; then
  profiles=()
  [ -n "${DEB_BUILD_PROFILES:-}" ] && profiles=(-P "${DEB_BUILD_PROFILES// /,}")
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing build dependencies. Run as root:" >&2
    echo "  apt-get build-dep -y --no-install-recommends ${profiles[*]} $top" >&2
    exit 1
  fi
  echo "Installing the build dependencies of debian/control" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >&2
  apt-get build-dep -y -q --no-install-recommends "${profiles[@]}" "$top" >&2
fi

# A copy of HEAD, so that nothing from the working tree (build folders, local edits) gets in.
rm -rf "$out"
# The source folder is named as dpkg-source expects: PACKAGE-VERSION.
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
src=$out/mustrina-$version
mkdir -p "$src"
if git rev-parse --verify -q HEAD >/dev/null 2>&1; then
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "note: uncommitted changes are not in the package; it is built from HEAD" >&2
  git archive --format=tar HEAD | tar -x -C "$src"
else
  tar -C "$top" --exclude=./.git --exclude='./build*' -cf - . | tar -x -C "$src"
fi

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"
(cd "$src" && dpkg-buildpackage -us -uc)

changes=$(echo "$out"/mustrina_*_"$(dpkg --print-architecture)".changes)
deb=$(echo "$out"/mustrina_*_"$(dpkg --print-architecture)".deb)
dsc=$(echo "$out"/mustrina_*.dsc)
if [ ! -f "$changes" ] || [ ! -f "$deb" ] || [ ! -f "$dsc" ]; then
  echo "no single .deb, .dsc and .changes in $out" >&2
  exit 1
fi

# Every program must report the version that the package carries.
version=$(dpkg-deb -f "$deb" Version)
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
for p in mustrina mustrina-render mustrina-replay mustrina-atlas; do
  got=$("$unpacked/usr/games/$p" --version)
  [ "$got" = "$p $version" ] || { echo "$p --version: '$got', package: $version" >&2; exit 1; }
done
rm -rf "$unpacked" "$src"

# The .changes names the .dsc and the .deb, and lintian checks each; they are named as well so
# that a .changes that lost one of them cannot pass unseen.
lintian --display-info --fail-on error,warning "$changes" "$dsc" "$deb"
echo "package ok: $deb"
