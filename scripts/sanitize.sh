#!/usr/bin/env bash
# Builds Velmor and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $VELMOR_ASAN_BUILD_DIR) and runs the whole test suite headless.
# Any sanitizer report, leaks included, stops the test program, so the run fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON
cmake --build "$build" -j"${VELMOR_JOBS:-$(nproc)}"
cd "$build"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${VELMOR_JOBS:-$(nproc)}"
