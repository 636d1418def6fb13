#!/usr/bin/env bash
# Searches one tree of files with tamrack-scan -r on every processor, on one, and (when it is
# installed) with ugrep -r, five runs each, and prints the medians and their ratios, all
# measured in the same run. The tree is made once and read from the page cache, so the figures
# are the search's, not the disk's.
# Usage: bench/run_recursive_bench.sh [build-folder [files [KiB-per-file]]]
# TAMRACK_SCAN=path/to/tamrack-scan runs that binary instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/bench_build.sh
. bench/bench_build.sh
build=${1:-build-bench}
files=${2:-400}
kib=${3:-2048}
scan=${TAMRACK_SCAN:-}
if [ -z "$scan" ]; then
    bench_build "$build" tamrack-scan
    scan=$build/cli/tamrack-scan
fi
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# Nested folders of pseudo-random files, the same bytes every run.
python3 - "$tree" "$files" "$kib" <<'PY'
import os, random, sys
root, files, kib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(15)
for i in range(files):
    folder = os.path.join(root, f"set{i % 8}", f"part{i % 5}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"image{i:04}.bin"), "wb") as out:
        out.write(rng.randbytes(kib * 1024))
PY
find "$tree" -type f -exec cat {} + >/dev/null # into the page cache

# The search: low four bits 1, 2, 3, 4 in a row (about one hit per 64 KiB of random bytes);
# ugrep gets the same four bytes, each as a class of the 16 bytes that end in its digit.
python3 - "$scan" "$tree" "$files" "$kib" <<'PY'
import os, shutil, statistics, subprocess, sys, time
scan, tree, files, kib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
megabytes = files * kib / 1024
jobs = os.cpu_count()

def timed(command):
    start = time.perf_counter()
    # A pipe, not /dev/null: a search that sees its output thrown away may stop early.
    status = subprocess.run(command, stdout=subprocess.PIPE).returncode
    if status not in (0, 1):
        sys.exit(f"{command[0]} failed with status {status}")
    return time.perf_counter() - start

def medians(commands):
    # Round after round, each command once, so a busy moment of the machine is shared out.
    times = {name: [] for name in commands}
    for _ in range(5):
        for name, command in commands.items():
            times[name].append(timed(command))
    return {name: statistics.median(values) for name, values in times.items()}

def row(name, seconds):
    print(f"{name:<44} {seconds:8.3f} s {megabytes / seconds:8.0f} MiB/s")

print(f"tree: {files} files of {kib} KiB ({megabytes:.0f} MiB) in 40 folders, {jobs} processors")
commands = {
    "all": [scan, "-r", "--count", "1234", tree],
    "one": [scan, "-r", "-j", "1", "--count", "1234", tree],
}
if shutil.which("ugrep"):
    byte_class = lambda d: "[" + "".join(f"\\x{h:x}{d}" for h in range(16)) + "]"
    # Both read and scan every byte of every file; ugrep counts matching "lines".
    commands["ugrep"] = ["ugrep", "-r", "-U", "-c", "".join(byte_class(d) for d in "1234"), tree]
result = medians(commands)
row(f"tamrack-scan -r -j {jobs} --count", result["all"])
row("tamrack-scan -r -j 1 --count", result["one"])
print(f"{'-j %d against -j 1 (speed-up)' % jobs:<44} {result['one'] / result['all']:8.2f} x")
if "ugrep" in result:
    row("ugrep -r -U -c (the same bytes)", result["ugrep"])
    print(f"{'tamrack-scan -r -j %d against ugrep -r' % jobs:<44} "
          f"{result['ugrep'] / result['all']:8.2f} x")
else:
    print("ugrep is not installed: no row against it (apt-get install ugrep)")
PY
