#!/usr/bin/env bash
# Builds and runs the engine benchmark five times and prints the median of each figure next to
# memchr over the same bytes, with the targets the engine is held to.
# Usage: bench/run_engine_bench.sh [build-folder [extra benchmark options ...]]
# ENGINE_BENCH=path/to/engine_bench runs that binary instead of building one (to compare builds).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
shift || true
bench=${ENGINE_BENCH:-}
if [ -z "$bench" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMRACK_BUILD_GUI=OFF \
            -DTAMRACK_BUILD_TESTS=OFF
    fi
    cmake --build "$build" --target engine_bench
    bench=$build/bench/engine_bench
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "$@"
python3 - "$json" <<'PY'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].removesuffix("/real_time"): r for r in runs
          if r.get("aggregate_name") == "median"}
if "memchr" not in median:
    sys.exit("no memchr run to compare with")
reference = median["memchr"]["bytes_per_second"]

def target(name):
    if name.endswith("/grant1"):
        return None  # shows what a yield before every position costs; no target
    return 0.25 if name.endswith("/L1") else 0.5

# The targets hold for the kernel the program picks: the widest this processor runs, which
# the benchmark registers last. The others are shown for processors that lack it.
kernels = list(dict.fromkeys(n.split("/")[1] for n in median if n.startswith("scan/")))
widest = kernels[-1] if kernels else None

print()
print(f"targets apply to the kernel in use here: {widest}")
print(f"{'figure (median of runs)':34} {'GB/s':>8} {'x memchr':>9} {'target':>8}  met")
print(f"{'memchr, absent byte, 1 GiB':34} {reference / 1e9:8.2f} {1:9.2f}")
for name, r in median.items():
    if not name.startswith("scan/"):
        continue
    rate = r["bytes_per_second"]
    ratio = rate / reference
    goal = target(name)
    goal_text = f">= {goal:.2f}" if goal else "-"
    met = ""
    if goal and name.split("/")[1] == widest:
        met = "yes" if ratio >= goal else "NO"
    elif goal:
        met = "(fallback)"
    print(f"{name:34} {rate / 1e9:8.2f} {ratio:9.2f} {goal_text:>8}  {met}")
if "lines" in median:
    lines = median["lines"]["items_per_second"]
    met = "yes" if lines >= 30e6 else "NO"
    label = 'lines, 64 MiB zeros, "00"'
    print(f"{label:34} {lines / 1e6:8.1f}M lines/s  target >= 30M/s  {met}")
PY
