#!/usr/bin/env bash
# Drives the real tamrack.exe under Wine on a virtual X display with a window manager (Xvfb +
# openbox + xdotool): Qt's windows platform, Wine's window system and its end of a session, which
# the offscreen tests cannot show. Checks:
# - the window opens, a search of 345 lists the hits, and a double-click on the first hit opens
#   the byte viewer at it (its title names the file alone, "data.bin - 1");
# - Browse opens its dialog, which Cancel closes;
# - Exit writes Tamrack.cfg beside the exe with the values shown;
# - the end of a Wine session (WM_QUERYENDSESSION, WM_ENDSESSION) closes the window as the close
#   box does: the settings hold the values shown.
# Usage: tools/check-desktop-windows.sh TAMRACK.EXE [WINE-PREFIX] [SCREENSHOT-FOLDER]
#   WINE-PREFIX is made when missing (default: a fresh one in a scratch folder); with a
#   SCREENSHOT-FOLDER, pictures of the window with its hits and of the Browse dialog go there
#   (needs imagemagick).
# Needs wine, xvfb, openbox, xdotool and x11-utils. Without them it exits 77 (skipped), or 1 when
# TAMRACK_REQUIRE_DESKTOP=1. The X display is $display when set, else the first free one from :90.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
prefix=${2:-}
shots=${3:-}

for tool in wine wineserver Xvfb openbox xdotool xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-desktop-windows: $tool is missing (Debian: wine xvfb openbox xdotool x11-utils)" >&2
        [ "${TAMRACK_REQUIRE_DESKTOP:-0}" = 1 ] && exit 1
        exit 77
    fi
done
[ -f "$exe" ] || {
    echo "check-desktop-windows: $exe is not built" >&2
    exit 1
}
if [ -n "$shots" ]; then
    command -v import >/dev/null || {
        echo "check-desktop-windows: pictures need import (Debian: imagemagick)" >&2
        exit 1
    }
    mkdir -p "$shots"
    shots=$(cd "$shots" && pwd)
fi
if [ -z "${display:-}" ]; then
    for n in $(seq 90 250); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            display=:$n
            break
        fi
    done
fi

work=$(mktemp -d)
export WINEPREFIX=${prefix:-$work/wine-prefix}
export WINEDEBUG=-all
cleanup() {
    [ -n "${app:-}" ] && kill -KILL "$app" 2>/dev/null
    wineserver -k >/dev/null 2>&1 || true
    stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tools/desktop-session.sh
. "$root/tools/desktop-session.sh"
start_desktop 1024x768

# Wine starts unrandomised, as the tests do (see cmake/mingw-w64-x86_64.cmake); its prefix is made
# with the display up, so that its desktop process draws there. A server that stays up until the
# end: each start of a program then costs seconds, not the prefix's minute.
wine_run() {
    setarch -R wine "$@"
}
mkdir -p "$WINEPREFIX"
wineserver -p || true # one may run already
wine_run wineboot --init >/dev/null 2>&1

# The program in a scratch folder of its own, where its settings file goes.
cp "$exe" "$work/tamrack.exe"
# 345 at offsets 1 and 5.
printf '\x00\x13\x24\x35\x46\x13\x24\x35' >"$work/data.bin"
windows_path=$(wine_run winepath -w "$work/data.bin" 2>/dev/null | tr -d '\r')
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

settings() {
    printf '%s\r\n%s\r\n%s\r\n' "$1" "$2" "$3" >"$work/Tamrack.cfg"
}

# Line $1 of the settings file, without its line end.
setting() {
    sed -n "${1}p" "$work/Tamrack.cfg" | tr -d '\r'
}

# Waits up to a minute for a visible window whose title is exactly $1 and prints its id: a Wine
# program on a loaded machine takes seconds to show its first window.
wine_window() {
    local wid=""
    for _ in $(seq 600); do
        wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) &&
            [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || {
        echo "the window \"$1\" did not appear" >&2
        exit 1
    }
    echo "$wid"
}

start() {
    (cd "$work" && exec setarch -R wine ./tamrack.exe) &
    app=$!
    main=$(wine_window 'Tamrack')
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    wait_active "$main"
}

# Waits up to 30 seconds for the program to end and checks its exit status, unless $2 is
# "ended-by-windows": at the end of a session Windows ends the process itself once the program
# has answered WM_ENDSESSION, and Wine kills it.
ended() {
    local status=0
    for _ in $(seq 300); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        fail "$1: the program did not end"
        kill -KILL "$app"
    fi
    wait "$app" || status=$?
    app=""
    [ "$status" = 0 ] || [ "${2:-}" = ended-by-windows ] || fail "$1: exit status $status"
}

shot() {
    [ -z "$shots" ] || import -frame -window "$1" "$shots/$2"
}

check_search_browse_exit() {
    settings "$windows_path" "" 0
    start
    # The search box has the focus at start.
    xdotool type --delay 20 345
    xdotool key Return
    sleep 1
    shot "$main" windows-main-window-hits.png
    # The first hit's row: the list's top left corner is at (8, 96) in the client area, and a
    # row is a little over a line of text high.
    xdotool mousemove --window "$main" 40 104 click --repeat 2 --delay 80 1
    viewer=$(wine_window 'data\.bin - 1') || true
    if [ -z "$viewer" ]; then
        fail "the byte viewer did not open at the first hit (data.bin - 1)"
    else
        # Keys go to the active window: a viewer still on its way to the front under a loaded
        # Wine would miss an Escape sent at it.
        wait_active "$viewer"
        xdotool key Escape
        wait_gone "$viewer"
    fi
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    wait_active "$main"
    xdotool key alt+b
    browse=$(wine_window 'Browse\.\.\.')
    wait_active "$browse"
    sleep 1
    shot "$browse" windows-browse-dialog.png
    xdotool key Escape
    wait_gone "$browse"
    wait_active "$main"
    xdotool key alt+x
    ended "Exit"
    [ "$(setting 1)" = "$windows_path" ] && [ "$(setting 2)" = 345 ] && [ "$(setting 3)" = 0 ] ||
        fail "Exit: the settings hold '$(setting 1)' '$(setting 2)' '$(setting 3)'"
}

check_session_end() {
    settings "$windows_path" "" 0
    start
    xdotool type --delay 20 A1
    # Wine's end of a session, as a logout: every program is asked, then told, that it ends.
    wine_run wineboot --end-session >/dev/null 2>&1 || true
    ended "end of the session" ended-by-windows
    [ "$(setting 1)" = "$windows_path" ] && [ "$(setting 2)" = A1 ] ||
        fail "end of the session: the settings hold '$(setting 1)' '$(setting 2)'"
}

check_search_browse_exit
check_session_end

if [ "$failures" -ne 0 ]; then
    echo "check-desktop-windows: $failures check(s) failed" >&2
    exit 1
fi
echo "check-desktop-windows: all checks passed"
