#!/usr/bin/env bash
# Builds and runs the engine benchmark five times and prints the median of each figure next to
# memchr over the same bytes, with the targets the engine is held to, and per pattern length the
# kernel picked at run time beside every kernel's speed.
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
# Repetitions interleaved at random, so a busy moment of a shared machine falls on every figure.
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true \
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
context = data.get("context", {})
lengths = ["L1", "L2", "L4", "L8"]
picked = {length: context.get(f"picked_{length}", "?") for length in lengths}
kernels = []
for name in median:
    parts = name.split("/")
    if parts[0] == "scan" and parts[1] not in kernels:
        kernels.append(parts[1])

def target(name):
    if name.endswith("/grant1"):
        return None  # shows what a yield before every position costs; no target
    return 0.7 if name.endswith("/L1") else 0.9

def verdict(ok):
    return "yes" if ok else "NO"

# The pick is made at run time from the kernels' speed over a piece held in the cache (see
# PickedScanKernel); it must be the fastest of them here too, within the margin the pick allows
# for noise, and reach the memory-speed target streaming from memory.
margin = 0.05
print()
print("kernel picked per length, and every kernel's speed: over a 128 KiB piece held in the")
print("cache (what the pick measures), and x memchr streaming 1 GiB from memory (low bits)")
print(f"{'length':7} {'picked':>7}  " + "  ".join(f"{k + ' piece':>13} {'x memchr':>8}"
                                                for k in kernels) + "  fastest  target met")
for length in lengths:
    pieces = {k: median.get(f"piece/{k}/{length}", {}).get("bytes_per_second") for k in kernels}
    stream = {k: median.get(f"scan/{k}/low/{length}", {}).get("bytes_per_second") for k in kernels}
    cells = []
    for k in kernels:
        piece = f"{pieces[k] / 1e9:8.1f} GB/s" if pieces[k] else f"{'-':>13}"
        ratio = f"{stream[k] / reference:8.2f}" if stream[k] else f"{'-':>8}"
        cells.append(f"{piece} {ratio}")
    pick = picked[length]
    best = max((v for v in pieces.values() if v), default=None)
    fastest = verdict(bool(best and pieces.get(pick) and pieces[pick] >= best * (1 - margin)))
    goal = target(f"/{length}")
    met = verdict(bool(stream.get(pick)) and stream[pick] / reference >= goal)
    print(f"{length:7} {pick:>7}  " + "  ".join(cells) + f"  {fastest:>7}  {goal:>4.1f} {met:>4}")

print()
print(f"{'figure (median of runs)':34} {'measured':>12} {'x memchr':>9} {'target':>9}  met")
print(f"{'memchr, absent byte, 1 GiB':34} {reference / 1e9:7.2f} GB/s {1:9.2f}")
# The targets hold for the kernel the program picks; the others are shown for processors
# where it picks them.
for name, r in median.items():
    if not name.startswith("scan/"):
        continue
    rate = r["bytes_per_second"]
    ratio = rate / reference
    goal = target(name)
    goal_text = f">= {goal:.2f}" if goal else "-"
    met = ""
    if goal and name.split("/")[1] == picked.get(name.split("/")[3], "?"):
        met = verdict(ratio >= goal)
    elif goal:
        met = "(not picked)"
    print(f"{name:34} {rate / 1e9:7.2f} GB/s {ratio:9.2f} {goal_text:>9}  {met}")
if "lines" in median:
    lines = median["lines"]["items_per_second"]
    label = 'lines, 64 MiB zeros, "00"'
    print(f"{label:34} {lines / 1e6:6.1f} M/s {'':9} {'>= 30 M/s':>9}  {verdict(lines >= 30e6)}")
PY
