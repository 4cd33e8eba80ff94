#!/usr/bin/env bash
# Builds the libFuzzer target over the file format's reading side with clang into build-fuzz/
# (or $VELMOR_FUZZ_BUILD_DIR) and runs it for $VELMOR_FUZZ_SECONDS seconds (60) from the seed
# corpus in fuzz/corpus. Any finding (a crash, a sanitizer report, a disagreement with the
# strict UTF-8 reference) fails, and the input that caused it is left in build-fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${VELMOR_FUZZ_SECONDS:-60}"
VELMOR_EXTRA_PACKAGES="clang libclang-rt-14-dev ${VELMOR_EXTRA_PACKAGES:-}" "$root/scripts/install-deps.sh"
cd "$root"
cmake --preset fuzz -B "$build"
cmake --build "$build" -j"${VELMOR_JOBS:-$(nproc)}" --target decode_fuzzer
mkdir -p "$build/corpus" "$build/findings"
# New inputs go to build-fuzz/corpus; the shipped seeds stay as they are.
"$build/fuzz/decode_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -dict="$root/fuzz/utf8.dict" -artifact_prefix="$build/findings/" -print_final_stats=1 \
    "$build/corpus" "$root/fuzz/corpus"
