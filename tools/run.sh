#!/usr/bin/env bash
# Installs what is missing, builds Tamrack and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMRACK_BUILD_TESTS=OFF -DTAMRACK_BUILD_BENCH=OFF
cmake --build build --target tamrack
exec build/main_window/tamrack "$@"
