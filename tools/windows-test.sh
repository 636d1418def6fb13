#!/usr/bin/env bash
# Cross-builds the engine, the file layer and tamrack-scan.exe for 64-bit Windows with MinGW-w64
# and runs their tests under Wine, headless. Installs what is missing first.
# Usage: tools/windows-test.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh g++-mingw-w64-x86-64 wine wine64 googletest
build=${1:-build-win}

# No debug information: in static Windows programs it costs more build time than the tests take
# to run. -O2 as the Linux build has it (GCC 12 warns falsely about std::string at -O3).
cmake -S . -B "$build" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DTAMRACK_BUILD_GUI=OFF -DTAMRACK_BUILD_TESTS=ON -DTAMRACK_BUILD_BENCH=OFF -DTAMRACK_WERROR=ON

# One Wine prefix for the whole run, in the build folder (the toolchain file points the tests at
# it); its server is ended when we are done, however the run ends.
export WINEDEBUG=-all
export WINEPREFIX
WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

cmake --build "$build" -j2

# For the tests, one server that stays up until the end: a server that quits when idle can take
# a test program starting at that moment down with it. Wine's own background programs start
# here, apart from the tests, or they would hold a test's output open for as long as they live.
# Wine starts unrandomised, as the tests do (see cmake/mingw-w64-x86_64.cmake).
wineserver -w
wineserver -p
setarch -R wineboot --init >/dev/null 2>&1
if ! ctest --test-dir "$build" --output-on-failure -j2 --timeout 300; then
    # Wine itself now and then fails a program that has done its work: once in 80 full runs on a
    # loaded machine, a test program passed and then ended with glibc's "Inconsistency detected by
    # ld.so: dl-fini.c" (status 127). The failed tests run once more, as they are; a fault of ours
    # fails again, and the same tests run natively in the other stages.
    echo "windows-test.sh: running the failed tests once more, in case Wine failed them" >&2
    ctest --test-dir "$build" --output-on-failure --rerun-failed --timeout 300
fi
