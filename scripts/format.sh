#!/usr/bin/env bash
# Formats the C++ sources in the house style (.clang-format); with --check, changes nothing and
# fails on the first file that differs, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."

VELMOR_EXTRA_PACKAGES="clang-format ${VELMOR_EXTRA_PACKAGES:-}" bash scripts/install-deps.sh

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${1:-}" = --check ]; then
    clang-format --dry-run --Werror "${sources[@]}"
    echo "Format : ${#sources[@]} fichiers conformes."
else
    clang-format -i "${sources[@]}"
fi
