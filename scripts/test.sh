#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and runs every test.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$PICTAVO_ROOT/scripts/setup.sh"
cd "$PICTAVO_ROOT"
cmake --preset test >/dev/null
cmake --build --preset test -j "$JOBS"
ctest --preset test -j "$JOBS"
