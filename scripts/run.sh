#!/usr/bin/env bash
# Quick start: installs what is missing, builds the editor in Release and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" velmor
exec "${VELMOR_BUILD_DIR:-$root/build}/velmor"
