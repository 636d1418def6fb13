#!/usr/bin/env bash
# Starts Tamrack under a virtual X server, drives it as a user would, and saves the pictures
# the README shows into docs/. Needs: xvfb xauth xdotool imagemagick openbox.
# Usage: tools/screenshot.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
binary="$build/main_window/tamrack"
out=docs
mkdir -p "$out"
display=:${TAMRACK_SCREENSHOT_DISPLAY:-99}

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

# A portable copy, so the settings file it writes lands in the scratch folder.
cp "$binary" "$work/tamrack"
printf '\x00\x13\x24\x35\x46\x13\x24\x35' > "$work/dragonw2.nes"
for i in $(seq 40); do printf '\x01\x02\x03\x13\x24\x35'; done >> "$work/dragonw2.nes"
(cd "$work" && QT_QPA_PLATFORMTHEME= ./tamrack) &
app=$!

wid=""
for _ in $(seq 50); do
    wid=$(xdotool search --onlyvisible --name '^Tamrack$' 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || { echo "the window did not appear" >&2; exit 1; }
xdotool windowactivate --sync "$wid" 2>/dev/null || true
sleep 0.3

# The window with the window manager's frame around it.
shot() {
    sleep 0.4
    import -frame -window "$wid" "$out/$1"
    echo "saved $out/$1"
}

shot main-window-idle.png
xdotool type --delay 40 "345"
xdotool key Return
shot main-window-hits.png
xdotool key alt+x
wait "$app" || true
app=""
