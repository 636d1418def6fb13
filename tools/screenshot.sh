#!/usr/bin/env bash
# Starts Tamrack under a virtual X server, drives it as a user would, and saves every picture the
# README shows into docs/: the main window idle, with hits, busy during a long scan, a message
# box, the Browse dialog, the byte viewer, and the main window at scale 2.
# Needs: xvfb xauth xdotool imagemagick openbox x11-utils.
# Usage: tools/screenshot.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
binary="$build/main_window/tamrack"
out=docs
mkdir -p "$out"
display=:${TAMRACK_SCREENSHOT_DISPLAY:-99}

# A scratch folder with a fixed name, since its path shows in the pictures.
work=${TMPDIR:-/tmp}/tamrack-pictures
rm -rf "$work"
mkdir -p "$work"
# Pictures in the making stay out of the folder the Browse dialog shows.
frames=$(mktemp -d)
cleanup() {
    [ -z "${app:-}" ] || kill "$app" 2>/dev/null || true
    stop_desktop
    rm -rf "$work" "$frames"
}
trap cleanup EXIT

# Room for the window at scale 2 with its frame.
# shellcheck source=tools/desktop-session.sh
. tools/desktop-session.sh
start_desktop 1024x700

# A portable copy, so the settings file it writes lands in the scratch folder, which is also
# where the Browse dialog starts.
cp "$binary" "$work/tamrack"
printf '\x00\x13\x24\x35\x46\x13\x24\x35' >"$work/dragonw2.nes"
for _ in $(seq 40); do printf '\x01\x02\x03\x13\x24\x35'; done >>"$work/dragonw2.nes"
mkdir -p "$work/saves" "$work/tools"
for name in dragonw3.nes README.txt map.bin .hidden; do
    : >"$work/$name"
done
: >"$work/empty.nes"
# A long scan: 240 MiB holding a hit every 6 bytes, so the window stays busy for seconds.
python3 - "$work/bigimage.bin" <<'EOF'
import sys
with open(sys.argv[1], "wb") as f:
    chunk = b"\x01\x02\x03\x13\x24\x35" * (1 << 20)
    for _ in range(40):
        f.write(chunk)
EOF

# Writes the settings the next start reads: path, search text, check box.
settings() {
    printf '"%s"\r\n"%s"\r\n%s\r\n' "$1" "$2" "$3" >"$work/Tamrack.cfg"
}

# Waits until the active window is another than $1 (a modal box has opened) and prints it.
modal_over() {
    local wid=""
    for _ in $(seq 50); do
        wid=$(xdotool getactivewindow 2>/dev/null) && [ -n "$wid" ] && [ "$wid" != "$1" ] && break
        wid=""
        sleep 0.1
    done
    [ -n "$wid" ] || {
        echo "no box opened over the window" >&2
        exit 1
    }
    echo "$wid"
}

# Starts the program with the environment given as arguments and waits for its window.
start() {
    (cd "$work" && env -u QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME= "$@" ./tamrack) &
    app=$!
    main=$(window 'Tamrack')
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    wait_active "$main"
}

stop() {
    xdotool key alt+x
    wait "$app" || true
    app=""
}

# Waits until the window $1 is drawn and still: two pictures of it in a row are the same, and
# show more than one colour (a window not yet painted is all one colour).
settled() {
    local i
    for i in $(seq 50); do
        import -window "$1" "$frames/settle-$((i % 2)).png"
        if [ "$i" -gt 1 ] &&
            [ "$(compare -metric AE "$frames/settle-0.png" "$frames/settle-1.png" null: 2>&1)" = 0 ] &&
            [ "$(convert "$frames/settle-0.png" -format '%k' info:)" -gt 1 ]; then
            return 0
        fi
        sleep 0.05
    done
    echo "the window $1 did not settle" >&2
    exit 1
}

# The window $1 with the window manager's frame around it, saved as $2.
shot() {
    settled "$1"
    import -frame -window "$1" "$out/$2"
    echo "saved $out/$2"
}

# Puts $1 into the path box as if typed.
type_path() {
    xdotool mousemove --window "$main" 100 81 click --clearmodifiers 1
    xdotool key ctrl+a
    xdotool type --delay 5 "$1"
}

# Where the Search caption and the middle of the list sit in a framed picture at scale 1.
search_area=50x14+18+64
list_area=200x80+30+140
# Whether the framed picture $1 shows Search as it is while idle.
search_idle() {
    convert "$1" -crop "$search_area" "$frames/search-now.png"
    [ "$(compare -metric AE "$frames/search-idle.png" "$frames/search-now.png" null: 2>&1)" = 0 ]
}

settings "$work/dragonw2.nes" 345 0
start
shot "$main" main-window-idle.png
convert "$out/main-window-idle.png" -crop "$search_area" "$frames/search-idle.png"
xdotool key Return
shot "$main" main-window-hits.png

# The byte viewer on the second hit, opened by a double-click on its line.
xdotool mousemove --window "$main" 40 118 click --repeat 2 --delay 80 1
viewer=$(window 'dragonw2\.nes - 5')
xdotool windowactivate --sync "$viewer" 2>/dev/null || true
shot "$viewer" byte-viewer.png
xdotool key Escape
wait_gone "$viewer"
xdotool windowactivate --sync "$main" 2>/dev/null || true
wait_active "$main"

# The question a zero-byte file brings up; Yes only deletes the scratch file.
type_path "$work/empty.nes"
xdotool key Return
box=$(modal_over "$main")
shot "$box" message-box.png
xdotool key Return

# Browse, with a file highlighted so the name box shows it.
xdotool key alt+b
browse=$(window 'Browse\.\.\.')
wait_active "$browse"
xdotool key Tab Tab Down
shot "$browse" browse-dialog.png
xdotool key Escape
wait_gone "$browse"
wait_active "$main"
stop

# Busy: Stop is the default button and the list grows while the scan runs. The picture is taken
# in the scan's first moments, and the window may not have drawn its first lines yet then: a
# picture of a busy window whose list is still blank is not kept, and the scan is stopped,
# cleared and started again, five times at the most.
wait_idle() {
    for _ in $(seq 150); do
        sleep 0.2
        import -frame -window "$main" "$frames/now.png"
        search_idle "$frames/now.png" && return 0
    done
    echo "the scan did not end" >&2
    exit 1
}
# One try: start the scan, shoot while it is busy; true when the picture shows lines.
try_busy() {
    local busy_frames=0 colours
    # Lines left from an earlier try are this scan's lines too.
    xdotool key alt+c
    xdotool key Return
    for _ in $(seq 100); do
        import -frame -window "$main" "$frames/busy.png"
        if ! search_idle "$frames/busy.png"; then
            colours=$(convert "$frames/busy.png" -crop "$list_area" -format '%k' info:)
            [ "$colours" -gt 1 ] && break
            busy_frames=$((busy_frames + 1))
            [ $busy_frames -lt 5 ] || break
        fi
        sleep 0.05
    done
    xdotool key alt+p
    wait_idle
    [ "${colours:-1}" -gt 1 ]
}
settings "$work/bigimage.bin" 345 0
start
shot_taken=""
for _ in $(seq 5); do
    if try_busy; then
        shot_taken=yes
        break
    fi
done
[ -n "$shot_taken" ] || {
    echo "no picture of the busy window showed lines" >&2
    exit 1
}
mv "$frames/busy.png" "$out/main-window-busy.png"
echo "saved $out/main-window-busy.png"
stop

# Twice the pixels: the window keeps its layout and every caption still fits.
settings "$work/dragonw2.nes" 345 0
start QT_SCALE_FACTOR=2
xdotool key Return
shot "$main" main-window-scale2.png
stop
