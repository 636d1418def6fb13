#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors (the benchmarks included,
# so they never rot) and runs every test; a run that finds no test fails. Benchmarks are run by
# hand (bench/run_*.sh): they measure, they do not test.
# Usage: tools/test.sh [build-folder [extra cmake options ...]]
# The build folder defaults to build-test, apart from tools/run.sh's build/. Every option is set
# here, so a folder configured before by another script or by hand still gets the tests; extra
# options come last and win.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
shift || true
tools/install-deps.sh test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMRACK_BUILD_GUI=ON \
    -DTAMRACK_BUILD_TESTS=ON -DTAMRACK_BUILD_BENCH=ON -DTAMRACK_SANITIZE=OFF -DTAMRACK_WERROR=ON \
    -DTAMRACK_SYSTEM_INSTALL=OFF \
    "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j2 --timeout 300

