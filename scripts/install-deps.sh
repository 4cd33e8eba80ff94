#!/usr/bin/env bash
# Installs, through apt-get, whatever Velmor needs to build and run that is not there yet; with
# --tests, what its tests need as well; and the packages named in $VELMOR_EXTRA_PACKAGES.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-translations-l10n libgl-dev xvfb xauth)
if [ "${1:-}" = --tests ]; then
    # Font families made by several foundries, which the toolbar's font list must show once;
    # setfacl and getfacl, which the save tests give files ACLs with.
    packages+=(fonts-dejavu-core fonts-urw-base35 acl)
fi
if [ "${VELMOR_EXTRA_PACKAGES:-}" != "" ]; then
    read -r -a extra <<< "$VELMOR_EXTRA_PACKAGES"
    packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installation de : ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
