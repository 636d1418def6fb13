#!/usr/bin/env bash
# Builds the fuzzers with clang, replays the saved crash inputs, then fuzzes each target for a
# bounded time. Exits non-zero when a fuzzer crashes or a check fails.
# Usage: fuzz/run.sh [seconds-per-target]   (default: $FUZZ_SECONDS, else 60)
# Environment: FUZZ_BUILD  build folder (default: build-fuzz in the repository)
#              CXX_FUZZ    the clang++ to use (default: clang++-14)
# Debian 12 packages: clang-14 and libclang-rt-14-dev (libFuzzer and the sanitizer runtimes),
# cmake and ninja-build; llvm-14 adds llvm-symbolizer for readable stack traces.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
build=${FUZZ_BUILD:-$root/build-fuzz}
cxx=${CXX_FUZZ:-clang++-14}
targets=(fuzz_scan fuzz_settings)

if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "fuzz/run.sh: seconds must be a whole number of at least 1, not '$seconds'" >&2
    exit 2
fi
if ! command -v "$cxx" >/dev/null; then
    echo "fuzz/run.sh: $cxx not found (Debian: apt-get install clang-14 libclang-rt-14-dev)" >&2
    exit 2
fi

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DTAMRACK_WERROR=ON \
    >/dev/null
cmake --build "$build"

if symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer); then
    export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

failed=()
summary=()
for target in "${targets[@]}"; do
    exe=$build/$target
    corpus=$build/corpus/$target     # grows across runs; new inputs land here, not in the repo
    artifacts=$build/artifacts/$target
    log=$build/$target.log
    mkdir -p "$corpus" "$artifacts"

    # Every input that once crashed runs first, so a fault that came back fails at once.
    regressions=("$root/fuzz/regressions/$target"/*)
    if [ -e "${regressions[0]}" ]; then
        echo "== $target: replaying ${#regressions[@]} saved crash inputs =="
        if ! "$exe" "${regressions[@]}" >"$log" 2>&1; then
            tail -n 40 "$log"
            failed+=("$target (saved crash input)")
            continue
        fi
    fi

    echo "== $target: fuzzing for $seconds s =="
    # -timeout: one input running 10 s is a hang. -max_len: room for more than a HitBuffer's
    # worth of hits and many 64-position blocks.
    status=0
    "$exe" "$corpus" "$root/fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        summary+=("$target: ${runs:-?} executions in $seconds s")
    else
        summary+=("$target: FAILED after ${runs:-?} executions")
        tail -n 60 "$log"
        echo "$target failed (exit $status); the input is in $artifacts/." \
             "Keep it as fuzz/regressions/$target/<name> once the fault is mended." >&2
        failed+=("$target")
    fi
done

echo "== fuzzing summary =="
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
