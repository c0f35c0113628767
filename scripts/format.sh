#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Formats the C++ sources with the project's .clang-format; --check only says which files differ
# and fails if any does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    bad=()
    for f in "${files[@]}"; do
        clang-format --style=file "$f" | cmp -s - "$f" || bad+=("$f")
    done
    if [ ${#bad[@]} -gt 0 ]; then
        printf 'not formatted (scripts/format.sh formats them):\n' >&2
        printf '  %s\n' "${bad[@]}" >&2
        exit 1
    fi
    echo "all ${#files[@]} C++ files are formatted"
    exit 0
fi
clang-format --style=file -i "${files[@]}"
