#!/usr/bin/env bash
# Starts Tamrack under a virtual X server, opens the Browse dialog with Alt+B as a user would,
# and saves a picture of the dialog into docs/. Needs: xvfb xauth xdotool imagemagick openbox.
# Usage: tools/screenshot-browse.sh [build-folder]
# The part after "Browse" can be appended to tools/screenshot.sh, which starts the program the
# same way.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
binary="$build/main_window/tamrack"
out=docs
mkdir -p "$out"
display=:${TAMRACK_SCREENSHOT_DISPLAY:-57}

work=$(mktemp -d)
cleanup() {
    kill "${app:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 640x400x24 -nolisten tcp &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

# A scratch folder for the dialog to start in: a subfolder and a few files.
cp "$binary" "$work/tamrack"
mkdir -p "$work/saves" "$work/tools"
for name in dragonw2.nes dragonw3.nes README.txt map.bin .hidden; do
    : >"$work/$name"
done
(cd "$work" && QT_QPA_PLATFORMTHEME= ./tamrack) &
app=$!

# Waits for a visible window whose title is exactly $1 and prints its id.
window() {
    local wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) &&
            [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { echo "the window \"$1\" did not appear" >&2; exit 1; }
    echo "$wid"
}

main=$(window 'Tamrack')
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.3

# Browse
xdotool key alt+b
browse=$(window 'Browse\.\.\.')
sleep 0.4
# Highlight a file, so the name box shows it.
xdotool key Tab Tab Down
sleep 0.4
import -frame -window "$browse" "$out/browse-dialog.png"
echo "saved $out/browse-dialog.png"
xdotool key Escape
sleep 0.2
xdotool key alt+x
wait "$app" || true
app=""
