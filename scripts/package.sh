#!/usr/bin/env bash
# Builds the Debian package into build-pkg/ (or $VELMOR_PKG_BUILD_DIR) as Debian builds its own:
# the editor alone, with neither tests nor benchmark, compiled with Debian's flags and nothing
# after them, stripped, every date in it the release's. Prints the .deb's path last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_PKG_BUILD_DIR:-$root/build-pkg}"
VELMOR_EXTRA_PACKAGES="dpkg-dev file ${VELMOR_EXTRA_PACKAGES:-}" "$root/scripts/install-deps.sh"
# Debian's flags (-O2) with every hardening feature. The package preset's build type, None, adds
# no flags of its own (a Release build would put -O3 after them), and CMake reads no CPPFLAGS:
# the preprocessor's (_FORTIFY_SOURCE) go with the compiler's.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cd "$root"
# Debian's flags name the source folder "."; the build folder gets one name too, wherever it
# is, or its path would reach the program's build ID through the debugging information. A
# compiler cache that rewrites paths relative to a base folder would undo both.
unset CCACHE_BASEDIR
cmake --preset package -B "$build" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$build=build"
# The release's date, from the changelog, for the compiler, Qt's resource compiler and the
# package's files, so that two builds of one version give the same .deb.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$build/changelog" -S Timestamp)"
export SOURCE_DATE_EPOCH
cmake --build "$build" -j"${VELMOR_JOBS:-$(nproc)}"
rm -f "$build"/velmor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/velmor_*.deb
