#!/usr/bin/env bash
# Searches a tree of many small files, made like /usr/share (tens of thousands of files of a few
# KB, some larger), with tamrack-scan -r --count on two processors and on one, beside ripgrep and
# ugrep given the same bytes as byte classes, and prints the medians and their ratios, wall time
# and system time, all measured in the same run: the commands take turns, round after round, so
# a busy moment of a shared machine falls on all of them. Then counts the system calls per file
# with strace -c. The tree is made once and read from the page cache, so the figures are the
# search's, not the disk's.
# Usage: bench/run_recursive_bench.sh [build-folder [files [rounds]]]
# TAMRACK_SCAN=path/to/tamrack-scan runs that binary instead of building one.
# Peers (Debian): apt-get install ripgrep ugrep strace; a row is left out for one not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/bench_build.sh
. bench/bench_build.sh
build=${1:-build-bench}
files=${2:-30000}
rounds=${3:-7}
scan=${TAMRACK_SCAN:-}
if [ -z "$scan" ]; then
    bench_build "$build" tamrack-scan
    scan=$build/cli/tamrack-scan
fi
scan=$(realpath "$scan")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# Folders of 20 files; nine files in ten of 200 bytes to 16 KiB, one in eleven of those larger up
# to 256 KiB, one in a hundred up to 4 MiB (sizes spread evenly on a log scale); the same bytes
# every run.
python3 - "$tree" "$files" <<'PY'
import math, os, random, sys
root, files = sys.argv[1], int(sys.argv[2])
rng = random.Random(25)
def size():
    roll = rng.random()
    low, high = (200, 16 << 10) if roll < 0.90 else (16 << 10, 256 << 10) if roll < 0.99 else \
        (256 << 10, 4 << 20)
    return int(math.exp(rng.uniform(math.log(low), math.log(high))))
for i in range(files):
    folder = os.path.join(root, f"d{i // 2000:02}", f"d{i // 20:04}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"f{i:05}.dat"), "wb") as out:
        out.write(rng.randbytes(size()))
PY
find "$tree" -type f -exec cat {} + >/dev/null # into the page cache

# The search: low four bits 1, 2, 3, 4 in a row; the peers get the same four bytes, each as a
# class of the 16 bytes that end in its digit, and read every byte of every file as tamrack-scan
# does (binary files too, hidden ones, no ignore files).
python3 - "$scan" "$tree" "$files" "$rounds" <<'PY'
import os, resource, shutil, statistics, subprocess, sys, tempfile, time
scan, tree, files, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
megabytes = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(tree) for f in fs) / 2**20

def timed(command):
    """Wall time and system time of the command and every process it started."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    # A pipe, not /dev/null: a search that sees its output thrown away may stop early.
    status = subprocess.run(command, stdout=subprocess.PIPE).returncode
    wall = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit(f"{command[0]} failed with status {status}")
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_stime - before.ru_stime

def byte_class(digit):
    return "[" + "".join(f"\\x{h:x}{digit}" for h in range(16)) + "]"

pattern = "".join(byte_class(d) for d in "1234")
commands = {
    "j2": [scan, "-r", "--count", "-j", "2", "1234", tree],
    "j1": [scan, "-r", "--count", "-j", "1", "1234", tree],
}
if shutil.which("rg"):
    commands["rg"] = ["rg", "-c", "-a", "--no-ignore", "--hidden", "-j", "2",
                      "(?-u)" + pattern, tree]
if shutil.which("ugrep"):
    commands["ugrep"] = ["ugrep", "-r", "-U", "-c", "-J", "2", pattern, tree]
times = {name: [] for name in commands}
for _ in range(rounds):
    for name, command in commands.items():
        times[name].append(timed(command))

def median(name, which):
    return statistics.median(t[which] for t in times[name])

def verdict(ok):
    return "yes" if ok else "NO"

load = os.getloadavg()
print(f"\ntree: {files} files, {megabytes:.0f} MiB, cached; medians of {rounds} rounds; "
      f"load average {load[0]:.1f} / {load[1]:.1f} on {os.cpu_count()} processors")
print(f"{'command':52} {'wall':>8} {'system':>8}")
labels = {"j2": "tamrack-scan -r --count -j 2", "j1": "tamrack-scan -r --count -j 1",
          "rg": "rg -c -a --no-ignore --hidden -j 2 (byte classes)",
          "ugrep": "ugrep -r -U -c -J 2 (byte classes)"}
for name in commands:
    print(f"{labels[name]:52} {median(name, 0):7.3f}s {median(name, 1):7.3f}s")
print()
print(f"{'figure':52} {'ratio':>8} {'target':>8}  met")
j2 = median("j2", 0)
print(f"{'-j 1 wall x -j 2 wall (what the second core gives)':52} {median('j1', 0) / j2:7.2f}x")
if "rg" in commands:
    ratio = j2 / median("rg", 0)
    print(f"{'-j 2 wall x ripgrep wall':52} {ratio:7.2f}x {'<= 0.5':>8}  {verdict(ratio <= 0.5)}")
    system = median("j2", 1) / max(median("rg", 1), 1e-9)
    print(f"{'-j 2 system time x ripgrep system time':52} {system:7.2f}x {'<= 1':>8}  "
          f"{verdict(system <= 1)}")
else:
    print("ripgrep is not installed: no rows against it (apt-get install ripgrep)")
if "ugrep" in commands:
    print(f"{'-j 2 wall x ugrep wall':52} {j2 / median('ugrep', 0):7.2f}x")

# System calls per file, every thread counted. perf counts them where it may (root, or
# kernel.perf_event_paranoid <= -1) without slowing any thread; strace stops the process at each
# call, which makes the threads meet more often than they do and so counts more futex calls.
def perf_calls(command):
    try:
        done = subprocess.run(["perf", "stat", "-x", ",", "-e",
                               "raw_syscalls:sys_enter,syscalls:sys_enter_futex"] + command,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        return None
    counts = {}
    for line in done.stderr.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[0].isdigit():
            counts[fields[2]] = int(fields[0])
    if "raw_syscalls:sys_enter" not in counts:
        return None
    return counts["raw_syscalls:sys_enter"], counts.get("syscalls:sys_enter_futex", 0)

def strace_calls(command):
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile("r") as summary:
        subprocess.run(["strace", "-f", "-c", "-o", summary.name] + command,
                       stdout=subprocess.DEVNULL, check=False)
        text = summary.read()
    # Each line: % time, seconds, usecs/call, calls, [errors,] name; the last one "total".
    rows = [line.split() for line in text.splitlines()]
    total = [int(r[3]) for r in rows if r and r[-1] == "total"]
    futex = [int(r[3]) for r in rows if r and r[-1] == "futex"]
    return (total[-1], futex[-1] if futex else 0) if total else None

counter = "perf" if perf_calls(["true"]) else "strace" if shutil.which("strace") else None
if counter is None:
    print("neither perf nor strace can count system calls here (apt-get install strace)")
else:
    print(f"\nsystem calls, counted by {counter}"
          + (" (it serializes the threads: more futex calls than a free run makes)"
             if counter == "strace" else ""))
    for name in ("j2", "j1", "rg"):
        if name not in commands:
            continue
        counted = (perf_calls if counter == "perf" else strace_calls)(commands[name])
        if counted is None:
            print(f"no count for {labels[name]}")
            continue
        per_file, futex_per_file = counted[0] / files, counted[1] / files
        target = f"{'<= 5':>8}  {verdict(per_file <= 5)}" if name == "j2" else f"{'':8}"
        label = f"system calls per file, {labels[name]}"
        print(f"{label[:52]:52} {per_file:7.2f}  {target}   (futex {futex_per_file:.2f})")
PY
