#!/usr/bin/env bash
# Builds and runs the main window benchmark: a Search over a cached 2 GiB file against tamrack-scan
# on the same file, ten million hits in the list, a 6 GiB sparse file. Prints the medians of
# several runs next to the targets. Needs about 2.5 GiB of free memory and disk (the sparse file
# takes next to no room); --skip-big leaves the sparse file out.
# Usage: bench/run_window_bench.sh [build-folder [--runs N] [--skip-big]]
# WINDOW_BENCH=path/to/window_bench runs that binary instead of building one (to compare builds).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/bench_build.sh
. bench/bench_build.sh
build=${1:-build-bench}
shift || true
bench=${WINDOW_BENCH:-}
if [ -z "$bench" ]; then
    bench_build "$build" window_bench -DTAMRACK_BUILD_GUI=ON -DTAMRACK_BUILD_BENCH=ON
    bench=$build/bench/window_bench
fi
QT_QPA_PLATFORM=offscreen "$bench" "$@"
