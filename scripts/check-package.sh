#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as Debian and software centres
# do: lintian fails on any error or warning that packaging/lintian-overrides does not explain,
# and the launcher entry and the AppStream description must validate without a remark.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMOR_EXTRA_PACKAGES="lintian appstream desktop-file-utils ${VELMOR_EXTRA_PACKAGES:-}" "$root/scripts/install-deps.sh"
deb="$("$root/scripts/package.sh" | tail -n 1)"

lintian --fail-on error,warning --display-info --info "$deb"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
dpkg-deb --extract "$deb" "$tree"
desktop-file-validate "$tree"/usr/share/applications/*.desktop
# No network here: the screenshot's and the home page's addresses are not fetched.
appstreamcli validate --no-net --pedantic --explain "$tree"/usr/share/metainfo/*.metainfo.xml
echo "package checked: $(basename "$deb")"
