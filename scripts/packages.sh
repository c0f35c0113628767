#!/usr/bin/env bash
# Makes sure the Debian packages that a job needs are installed. As root it installs what is
# missing with apt-get; otherwise it prints the exact command to run and stops.
# Usage: scripts/packages.sh build|test|bench|fuzz
set -euo pipefail

build=(g++ cmake make pkg-config libpng-dev libcli11-dev unifont libsdl2-dev)
case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" libgtest-dev desktop-file-utils man-db xvfb xdotool x11-apps x11-utils jwm imagemagick) ;;
  bench) wanted=("${build[@]}" libbenchmark-dev time hyperfine) ;;
  fuzz) wanted=("${build[@]}" clang libclang-rt-14-dev) ;;
  *) echo "usage: $0 build|test|bench|fuzz" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >&2
  apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
