#!/usr/bin/env bash
# Builds the editor and starts it from the repository root, where it finds images/volume.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/bin/zumbo "$@"
