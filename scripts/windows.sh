#!/usr/bin/env bash
# Builds Velmor for Windows on Linux: MinGW-w64 against Qt for MinGW (unpacked once into
# /opt/qt6-mingw from third_party/qt6-mingw), gathers velmor.exe and everything it needs to run
# into build-mingw/velmor-windows/ and velmor-windows.zip, then runs the whole Qt Test suite
# under Wine on the offscreen platform. With --no-tests it stops after the zip.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-mingw"
qt=/opt/qt6-mingw
archive="$root/third_party/qt6-mingw/qt6-mingw-6.4.2-x86_64.tar.xz"
# Qt's own French texts (the standard dialogs' buttons), of the same Qt version, from Debian.
catalogue=/usr/share/qt6/translations/qtbase_fr.qm

VELMOR_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix wine wine64 ninja-build qt6-base-dev-tools ${VELMOR_EXTRA_PACKAGES:-}" \
    "$root/scripts/install-deps.sh"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    "${sudo_cmd[@]}" tar -C "$(dirname "$qt")" -xJf "$archive"
fi
# The kit was built without Qt's translations: its programs, the tests among them, find the
# French catalogue where Qt looks for it.
if [ ! -f "$qt/translations/qtbase_fr.qm" ]; then
    "${sudo_cmd[@]}" install -D -m 644 "$catalogue" "$qt/translations/qtbase_fr.qm"
fi

cd "$root"
cmake --preset windows-mingw
cmake --build --preset windows-mingw -j"${VELMOR_JOBS:-$(nproc)}"

# The folder a Windows user unpacks: Qt's libraries, the platform and style plugins, Qt's French
# catalogue and the MinGW runtime beside the program; qt.conf makes that folder Qt's prefix.
dist="$build/velmor-windows"
rm -rf "$dist" "$build/velmor-windows.zip"
mkdir -p "$dist/plugins/platforms" "$dist/plugins/styles" "$dist/translations"
cp "$build/velmor.exe" "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$qt"/mingw-runtime/*.dll "$dist/"
cp "$qt/plugins/platforms/qwindows.dll" "$dist/plugins/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/plugins/styles/"
cp "$catalogue" "$dist/translations/"
printf '[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nTranslations = translations\r\n' > "$dist/qt.conf"
(cd "$build" && cmake -E tar cf velmor-windows.zip --format=zip velmor-windows)
echo "Windows: $build/velmor-windows.zip"
[ "${1:-}" = --no-tests ] && exit 0

# A Wine folder of the build's own, made once (without Wine's .NET and browser, which no test
# needs); no window: the tests draw offscreen. The tests find Qt's libraries and the MinGW
# runtime through WINEPATH.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="Z:${qt//\//\\}\\bin;Z:${qt//\//\\}\\mingw-runtime"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init
fi
wineserver -w
status=0
ctest --preset windows-mingw -j"${VELMOR_JOBS:-$(nproc)}" || status=$?
wineserver -k || true
exit "$status"
