#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: tools/test.sh [build-folder [extra cmake options ...]]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja -DTAMRACK_WERROR=ON "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
