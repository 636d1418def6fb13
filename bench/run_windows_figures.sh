#!/usr/bin/env bash
# The Windows build's figures, measured here under Wine:
# - Qt for Windows: the time of tools/build-qt-windows.sh with its cache warm, the size of the
#   cache's tree, and (given the log of a fresh build) the time the fresh build took;
# - tamrack.exe and tamrack-scan.exe: their size as built and stripped;
# - the start of tamrack.exe under Wine on a virtual X display, from the command to its window
#   on the screen (median of five; Wine's server already running, as on a second start);
# - the window's benchmark cross-built for Windows and run under Wine on Qt's offscreen platform:
#   a Search over a cached 1 GiB file against tamrack-scan.exe --count on it, in the same run, and
#   the rest of the window's figures (see bench/window_bench.cpp).
# Usage: bench/run_windows_figures.sh [build-folder [--fresh-log FILE] [--runs N]]
#   The build folder (default build-win-bench) is configured and built here.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win-bench}
shift || true
fresh_log=""
runs=5
while [ $# -gt 0 ]; do
    case "$1" in
    --fresh-log) fresh_log=$2 && shift 2 ;;
    --runs) runs=$2 && shift 2 ;;
    *) echo "usage: $0 [build-folder [--fresh-log FILE] [--runs N]]" >&2 && exit 2 ;;
    esac
done

begin=$(date +%s%N)
qt=$(tools/build-qt-windows.sh 2>/dev/null | tail -n 1)
echo "== Qt for Windows"
printf '%-52s %s\n' "tools/build-qt-windows.sh, cache warm" \
    "$((($(date +%s%N) - begin) / 1000000)) ms"
printf '%-52s %s\n' "the cached tree ($qt)" "$(du -sm "$qt" | cut -f1) MB"
printf '%-52s %s\n' "the cached tree, compressed (tar | xz -1)" \
    "$(tar -C "$qt" -cf - . | xz -1 -T1 | wc -c | awk '{printf "%.1f MB", $1 / 1e6}')"
if [ -n "$fresh_log" ]; then
    printf '%-52s %s\n' "the fresh build (its log)" \
        "$(sed -n 's/^Qt for Windows built in \([0-9]*\) s.*/\1/p' "$fresh_log" |
            awk '{printf "%d s = %.1f min", $1, $1 / 60}')"
fi

cmake -S . -B "$build" -G Ninja --toolchain "$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DTAMRACK_BUILD_GUI=ON -DTAMRACK_BUILD_TESTS=OFF -DTAMRACK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tamrack tamrack-scan window_bench >/dev/null

echo "== the programs"
for exe in "$build/main_window/tamrack.exe" "$build/cli/tamrack-scan.exe"; do
    stripped=$(mktemp)
    x86_64-w64-mingw32-strip -o "$stripped" "$exe"
    printf '%-52s %s\n' "$(basename "$exe"), as built / stripped" \
        "$(stat -c %s "$exe" | awk '{printf "%.1f MB", $1 / 1e6}') / $(stat -c %s "$stripped" |
            awk '{printf "%.1f MB", $1 / 1e6}')"
    printf '%-52s %s\n' "   DLLs it imports" \
        "$(x86_64-w64-mingw32-objdump -p "$stripped" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
    rm -f "$stripped"
done

export WINEPREFIX
WINEPREFIX="$(cd "$build" && pwd)/wine-prefix"
export WINEDEBUG=-all
work=$(mktemp -d)
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tools/desktop-session.sh
. tools/desktop-session.sh
for n in $(seq 90 250); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=:$n
        break
    fi
done
start_desktop 1024x768
wineserver -p
setarch -R wine wineboot --init >/dev/null 2>&1

echo "== tamrack.exe under Wine"
cp "$build/main_window/tamrack.exe" "$work/"
starts=()
for _ in 1 2 3 4 5; do
    rm -f "$work/Tamrack.cfg"
    begin=$(date +%s%N)
    (cd "$work" && exec setarch -R wine ./tamrack.exe) &
    app=$!
    xdotool search --sync --onlyvisible --name '^Tamrack$' >/dev/null
    starts+=($((($(date +%s%N) - begin) / 1000000)))
    kill "$app" 2>/dev/null || true
    wineserver -k9 >/dev/null 2>&1 || true
    wait "$app" 2>/dev/null || true
    wineserver -p
done
printf '%-52s %s\n' "start to the window on the screen, median of 5" \
    "$(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p) ms (all: ${starts[*]})"

echo "== the window's benchmark under Wine (offscreen), 1 GiB file"
# Its files go to Wine's temporary folder, in the prefix in the build folder.
(cd "$build" && setarch -R wine bench/window_bench.exe --runs "$runs" --skip-big --search-gib 1)
