#!/usr/bin/env bash
# Builds tamrack-scan and times it as whole processes, each beside its reference in the same run,
# and prints the medians with the targets:
#   - --count of "0" (a hit every 16 bytes), "3456" and "3456789A" over a cached 1 GiB file of
#     pseudo-random bytes, against `cat FILE > /dev/null`; and beside them ripgrep and ugrep
#     counting the lines that hold "3456" given as byte classes (peers, where installed);
#   - "00" over 64 MiB of zero bytes (every position a hit: 67 million lines, 989 MB of text)
#     into /dev/null, in lines per second;
#   - the same into a pipe read by `cat > /dev/null`, against `dd | cat` of as many bytes;
#   - when ugrep is installed (Debian: apt-get install ugrep), the peer row: ugrep printing
#     every match of one digit with its offset over the same file, against tamrack-scan "0",
#     both into a pipe read by cat.
# The rounds interleave the commands, so a busy moment of a shared machine falls on all of them.
# Usage: bench/run_scan_bench.sh [build-folder [--runs N]]
# SCAN_PROGRAM=path/to/tamrack-scan runs that binary instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/bench_build.sh
. bench/bench_build.sh
build=${1:-build-bench}
shift || true
runs=5
while [ $# -gt 0 ]; do
    case $1 in
    --runs)
        runs=$2
        shift 2
        ;;
    *)
        echo "run_scan_bench.sh: unknown option $1" >&2
        exit 2
        ;;
    esac
done
scan=${SCAN_PROGRAM:-}
if [ -z "$scan" ]; then
    bench_build "$build" tamrack-scan
    scan=$build/cli/tamrack-scan
fi
scan=$(realpath "$scan")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((64 << 20)) /dev/zero >"$work/zeros"
# Pseudo-random bytes from a fixed seed, read once so that every command finds them cached.
# (openssl ends on the broken pipe once head has its gigabyte.)
{ openssl enc -aes-128-ctr -nosalt -pass pass:tamrack -pbkdf2 -in /dev/zero 2>/dev/null || true; } |
    head -c $((1 << 30)) >"$work/random"
cat "$work/random" >/dev/null

python3 - "$scan" "$work/zeros" "$runs" "$work/random" <<'PY'
import os, resource, shutil, statistics, subprocess, sys, time

scan, zeros, runs, random = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
lines = os.path.getsize(zeros) - 1  # "00": every start position but the last byte

def text_bytes(command):
    out = subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout
    return len(out), out.count(b"\n")

def timed(command, shell=False, piped=False):
    """Wall time and the CPU time of every process it started. `piped`: its output goes into a
    pipe, not /dev/null, for a program that stops early when it sees its output thrown away
    (ugrep does, as GNU grep does)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        done = subprocess.run(command, shell=shell, stdout=subprocess.PIPE if piped else null,
                              executable="/bin/bash" if shell else None)
    if done.returncode not in (0, 1):  # 1: no hit, as grep says it
        sys.exit(f"{command} failed with status {done.returncode}")
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu

quote = lambda s: "'" + s.replace("'", "'\\''") + "'"
text, counted = text_bytes([scan, "00", zeros])
if counted != lines:
    sys.exit(f"tamrack-scan printed {counted} lines, expected {lines}")

commands = {
    "cat": (["cat", random], False),
    "count0": ([scan, "--count", "0", random], False),
    "count4": ([scan, "--count", "3456", random], False),
    "count8": ([scan, "--count", "3456789A", random], False),
    "null": ([scan, "00", zeros], False),
    "pipe": (f"{quote(scan)} 00 {quote(zeros)} | cat > /dev/null", True),
    "dd": (f"dd if=/dev/zero bs=1M count={text} iflag=count_bytes status=none | cat > /dev/null",
           True),
}
# The peers count lines holding a run, not runs, and stop reading nothing: both read the whole
# file, as tamrack-scan --count does.
classes4 = "".join("[" + "".join(f"\\x{h:x}{d}" for h in range(16)) + "]" for d in "3456")
if shutil.which("rg"):
    commands["rg4"] = (["rg", "-c", "-a", "--no-ignore", "(?-u)" + classes4, random], False)
if shutil.which("ugrep"):
    commands["ugrep4"] = (["ugrep", "-c", "-U", "-a", classes4, random], False)
ugrep = shutil.which("ugrep")
if ugrep:
    # One digit, low bits: any byte whose low four bits are 0. Every byte of the file matches,
    # so ugrep's matches are tamrack-scan's hits, one line each with the offset.
    byte_class = "[" + "".join(f"\\x{h:X}0" for h in range(16)) + "]"
    peer = [ugrep, "-U", "-a", "-o", "-b", "--no-filename", byte_class, zeros]
    ugrep_lines = text_bytes(peer)[1]
    # Through cat, because ugrep, like grep, stops at the first match when its output is
    # /dev/null.
    commands["ugrep"] = (" ".join(map(quote, peer)) + " | cat > /dev/null", True)
    commands["scan0"] = (f"{quote(scan)} 0 {quote(zeros)} | cat > /dev/null", True)

times = {name: [] for name in commands}
for _ in range(runs):
    for name, (command, shell) in commands.items():
        times[name].append(timed(command, shell, piped=name in ("rg4", "ugrep4")))

def median(name, which=0):
    return statistics.median(t[which] for t in times[name])

def verdict(ok):
    return "yes" if ok else "NO"

print()
load = os.getloadavg()
print(f"tamrack-scan: {scan}; medians of {runs} runs; wall time (CPU time of all processes); "
      f"load average {load[0]:.1f} / {load[1]:.1f} on {os.cpu_count()} processors")
print(f"{'figure':46} {'measured':>16} {'reference':>16} {'ratio':>7} {'target':>18}  met")
cat = median("cat")
for name, digits, target in (("count0", "0", 1.05), ("count4", "3456", 1.05),
                             ("count8", "3456789A", 1.05)):
    label = f"scan --count {digits}, cached 1 GiB, x cat"
    own = median(name)
    print(f"{label:46} {own:6.3f} ({median(name, 1):5.3f}) s {cat:6.3f} ({median('cat', 1):5.3f}) s "
          f"{own / cat:6.2f}x {'<= ' + str(target):>18}  {verdict(own / cat <= target)}")
for name, label in (("rg4", "peer: rg -c -a, 3456 as byte classes, x cat"),
                    ("ugrep4", "peer: ugrep -c -U -a, the same, x cat")):
    if name in times:
        own = median(name)
        print(f"{label:46} {own:6.3f} ({median(name, 1):5.3f}) s {cat:6.3f} "
              f"({median('cat', 1):5.3f}) s {own / cat:6.2f}x {'-':>18}")
null_wall, null_cpu = median("null"), median("null", 1)
rate = lines / null_wall / 1e6
print(f"{'scan 00, 64 MiB zeros > /dev/null':46} {null_wall:6.3f} ({null_cpu:5.3f}) s "
      f"{'':16} {rate / 200:6.2f}x {'>= 200 M lines/s':>18}  {verdict(rate >= 200)}")
print(f"{'  lines per second (wall / CPU)':46} {rate:7.0f} / {lines / null_cpu / 1e6:4.0f} M")
pipe, dd = median("pipe"), median("dd")
label = f"scan 00 | cat, x dd | cat of {text / 1e6:.0f} MB"
print(f"{label:46} {pipe:6.3f} ({median('pipe', 1):5.3f}) s {dd:6.3f} ({median('dd', 1):5.3f}) s "
      f"{pipe / dd:6.2f}x {'<= 1.5':>18}  {verdict(pipe / dd <= 1.5)}")
if ugrep:
    peer, own = median("ugrep"), median("scan0")
    label = f"peer: ugrep -o -b | cat, x scan 0 | cat ({ugrep_lines / 1e6:.0f} M lines)"
    print(f"{label:46} {peer:6.3f} ({median('ugrep', 1):5.3f}) s "
          f"{own:6.3f} ({median('scan0', 1):5.3f}) s {peer / own:6.2f}x {'-':>18}")
else:
    print("peer row skipped: ugrep is not installed (Debian: apt-get install ugrep)")
PY
