#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as Debian and software centres
# do: lintian fails on any error or warning that packaging/lintian-overrides does not explain,
# and the launcher entry and the AppStream description must validate without a remark.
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
echo "package checked: $(basename "$deb")"
