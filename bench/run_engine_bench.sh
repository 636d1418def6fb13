#!/usr/bin/env bash
# Builds and runs the engine benchmark five times and prints the median of each figure next to
# memchr over the same bytes, with the targets the engine is held to and the kernel in use.
# Usage: bench/run_engine_bench.sh [build-folder [extra benchmark options ...]]
# ENGINE_BENCH=path/to/engine_bench runs that binary instead of building one (to compare builds).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/bench_build.sh
. bench/bench_build.sh
build=${1:-build-bench}
shift || true
bench=${ENGINE_BENCH:-}
if [ -z "$bench" ]; then
    bench_build "$build" engine_bench -DTAMRACK_BUILD_BENCH=ON
    bench=$build/bench/engine_bench
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "$@"
python3 - "$json" <<'PY'
import json, os, sys

data = json.load(open(sys.argv[1]))
runs = data["benchmarks"]
median = {r["run_name"].removesuffix("/real_time"): r for r in runs
          if r.get("aggregate_name") == "median"}
if "memchr" not in median:
    sys.exit("no memchr run to compare with")
reference = median["memchr"]["bytes_per_second"]
in_use = data.get("context", {}).get("scan_kernel_in_use", "?")

# The widest kernel the processor could run, read from its flags rather than from the
# program, so a kernel left out of the run-time choice shows as a miss.
flags = set()
if os.path.exists("/proc/cpuinfo"):
    for line in open("/proc/cpuinfo"):
        if line.startswith("flags"):
            flags = set(line.split(":", 1)[1].split())
            break
if {"avx512f", "avx512bw", "avx512vl", "avx512_vbmi2", "bmi1", "popcnt"} <= flags:
    widest = "avx512"
elif {"avx2", "bmi1", "popcnt"} <= flags:
    widest = "avx2"
elif "sse2" in flags:
    widest = "sse2"
else:
    widest = in_use  # not an x86 processor: the portable loop is all there is

def target(name):
    if name.endswith("/grant1"):
        return None  # shows what a yield before every position costs; no target
    return 0.7 if name.endswith("/L1") else 0.9

def verdict(ok):
    return "yes" if ok else "NO"

print()
print(f"{'figure (median of runs)':34} {'measured':>12} {'x memchr':>9} {'target':>9}  met")
print(f"{'memchr, absent byte, 1 GiB':34} {reference / 1e9:7.2f} GB/s {1:9.2f}")
print(f"{'kernel in use':34} {in_use:>12} {'':9} {widest:>9}  {verdict(in_use == widest)}")
# The targets hold for the kernel the program picks; the others are shown for processors
# that lack it.
for name, r in median.items():
    if not name.startswith("scan/"):
        continue
    rate = r["bytes_per_second"]
    ratio = rate / reference
    goal = target(name)
    goal_text = f">= {goal:.2f}" if goal else "-"
    met = ""
    if goal and name.split("/")[1] == in_use:
        met = verdict(ratio >= goal)
    elif goal:
        met = "(fallback)"
    print(f"{name:34} {rate / 1e9:7.2f} GB/s {ratio:9.2f} {goal_text:>9}  {met}")
if "lines" in median:
    lines = median["lines"]["items_per_second"]
    label = 'lines, 64 MiB zeros, "00"'
    print(f"{label:34} {lines / 1e6:6.1f} M/s {'':9} {'>= 30 M/s':>9}  {verdict(lines >= 30e6)}")
PY
