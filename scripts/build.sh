#!/usr/bin/env bash
# Configures and builds Velmor in Release into build/ (or $VELMOR_BUILD_DIR): the targets named
# as arguments (velmor: the editor alone), or everything, tests included. $VELMOR_JOBS compiler
# jobs run at once, all cores by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_BUILD_DIR:-$root/build}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cd "$root"
cmake --preset linux -B "$build"
cmake --build "$build" -j"${VELMOR_JOBS:-$(nproc)}" "${targets[@]}"
