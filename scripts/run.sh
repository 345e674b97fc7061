#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$PICTAVO_ROOT/scripts/setup.sh"
cd "$PICTAVO_ROOT"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target pictavo
exec ./build/release/pictavo "$@"
