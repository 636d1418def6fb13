#!/usr/bin/env bash
# Cross-builds Tamrack for 64-bit Windows with MinGW-w64 (the window as tamrack.exe, against a
# static Qt that tools/build-qt-windows.sh builds once into its cache; the engine, the file layer
# and tamrack-scan.exe) and runs the tests under Wine: the window's tests on Qt's offscreen
# platform, headless, and, where Xvfb, openbox and xdotool are installed, the real tamrack.exe on
# a virtual desktop (tools/check-desktop-windows.sh). Installs what is missing first.
# Usage: tools/windows-test.sh [build-folder]
#   TAMRACK_WINDOWS_GUI=OFF  builds and tests only what needs no Qt (no Qt build either)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh g++-mingw-w64-x86-64 wine wine64 googletest
build=${1:-build-win}
gui=${TAMRACK_WINDOWS_GUI:-ON}

# Qt's own toolchain file finds the static Qt in its prefix and chain-loads the project's file
# for the compilers (the project's file alone looks for packages only under MinGW's root).
toolchain=(--toolchain cmake/mingw-w64-x86_64.cmake)
if [ "$gui" = ON ]; then
    qt=$(tools/build-qt-windows.sh | tail -n 1)
    toolchain=(--toolchain "$qt/lib/cmake/Qt6/qt.toolchain.cmake"
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake")
fi

# No debug information: in static Windows programs it costs more build time than the tests take
# to run. -O2 as the Linux build has it (GCC 12 warns falsely about std::string at -O3).
cmake -S . -B "$build" -G Ninja "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DTAMRACK_BUILD_GUI="$gui" -DTAMRACK_BUILD_TESTS=ON -DTAMRACK_BUILD_BENCH=OFF -DTAMRACK_WERROR=ON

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
