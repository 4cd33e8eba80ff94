#!/usr/bin/env bash
# Quick start: installs what is missing, builds in Release and starts the editor.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${VELMOR_BUILD_DIR:-$root/build}/velmor"
