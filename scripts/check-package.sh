#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as Debian and software centres
# do: lintian fails on any error or warning that packaging/lintian-overrides does not explain,
# and the launcher entry and the AppStream description must validate without a remark. Then
# builds it a second time from nothing, in another folder, and the two must be the same bytes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMOR_EXTRA_PACKAGES="lintian appstream desktop-file-utils ${VELMOR_EXTRA_PACKAGES:-}" "$root/scripts/install-deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$root/scripts/package.sh" | tee "$work/build.log"
deb="$(tail -n 1 "$work/build.log")"

lintian --fail-on error,warning --display-info --info "$deb"

dpkg-deb --extract "$deb" "$work/package"
remarks="$(desktop-file-validate "$work/package"/usr/share/applications/*.desktop)"
if [ -n "$remarks" ]; then
    echo "$remarks" >&2
    exit 1
fi
# No network here: the screenshot's and the home page's addresses are not fetched.
appstreamcli validate --no-net --strict --pedantic --explain "$work/package"/usr/share/metainfo/*.metainfo.xml

# Reproducible: a second build, from an empty folder elsewhere, gives the same package.
VELMOR_PKG_BUILD_DIR="$work/again" "$root/scripts/package.sh" | tee "$work/again.log"
again="$(tail -n 1 "$work/again.log")"
if ! cmp -s "$deb" "$again"; then
    # Which files, or which of their dates, owners and modes, tell the two apart.
    dpkg-deb --extract "$again" "$work/package-again"
    diff -r "$work/package" "$work/package-again" >&2 || true
    diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$again") >&2 || true
    echo "two builds of the package differ" >&2
    exit 1
fi
echo "package checked and built the same twice: $(basename "$deb")"
