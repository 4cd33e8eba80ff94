#!/usr/bin/env bash
# Builds Velmor and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $VELMOR_ASAN_BUILD_DIR) and runs the whole test suite headless.
# Any sanitizer report, leaks included, stops the test program, so the run fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/install-deps.sh" --tests
cd "$root"
cmake --preset sanitize -B "$build"
cmake --build "$build" -j"${VELMOR_JOBS:-$(nproc)}"
# The test preset holds the sanitizers' options.
ctest --preset sanitize --test-dir "$build" -j"${VELMOR_JOBS:-$(nproc)}"
