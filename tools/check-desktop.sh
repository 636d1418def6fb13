#!/usr/bin/env bash
# Drives the real program on a virtual X display with a window manager (Xvfb + openbox +
# xdotool), for what Qt's offscreen platform does not show: the key events of a real keyboard
# (an Alt+letter carries its letter as text there) and the signals a session's end sends.
# Checks, through the settings file the program writes at its close:
# - Alt+letters that no enabled control takes type nothing into the search box, the path box or
#   the Browse dialog's pattern box, while Alt+H, Alt+B, Alt+O and Alt+X still work;
# - SIGTERM, SIGHUP and SIGINT close the window as its close box does, also during a scan, under
#   a message box and under the Browse dialog: the settings hold the values shown, exit status 0.
# Usage: tools/check-desktop.sh [build-folder]
# Needs xvfb, openbox, xdotool and x11-utils. Without them it exits 77 (skipped), or 1 when
# TAMRACK_REQUIRE_DESKTOP=1. The X display is $display when set, else the first free one from :90.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
binary=$build/main_window/tamrack

for tool in Xvfb openbox xdotool xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-desktop: $tool is missing (Debian: xvfb openbox xdotool x11-utils)" >&2
        [ "${TAMRACK_REQUIRE_DESKTOP:-0}" = 1 ] && exit 1
        exit 77
    fi
done
[ -x "$binary" ] || {
    echo "check-desktop: $binary is not built" >&2
    exit 1
}
if [ -z "${display:-}" ]; then
    for n in $(seq 90 250); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            display=:$n
            break
        fi
    done
fi

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill -KILL "$app" 2>/dev/null
    stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tools/desktop-session.sh
. "$root/tools/desktop-session.sh"
start_desktop 800x600

# A copy of the program, so the settings file lands in the scratch folder; its current folder
# there too, where the Browse dialog starts.
cp "$binary" "$work/tamrack"
printf '\x01\x02\x03' >"$work/data.bin"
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

# A sanitizer build reports what the X platform's D-Bus library keeps to the end as a leak.
printf 'leak:libdbus-1.so\n' >"$work/leaks.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/leaks.supp

start() {
    # The virtual display, even where the caller's environment names another platform to Qt.
    (cd "$work" && exec env -u QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME= ./tamrack) &
    app=$!
    main=$(window 'Tamrack')
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    wait_active "$main"
}

# Waits for the program to end and checks its exit status.
ended() {
    local status=0
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        fail "$1: the program did not end"
        kill -KILL "$app"
    fi
    wait "$app" || status=$?
    app=""
    [ "$status" = 0 ] || fail "$1: exit status $status"
}

# Alt with every letter that names no enabled control here, with and without Shift; the access
# keys of the enabled controls (and their Shift forms, which Qt may take for them) are left out.
stray_alt_letters() {
    local skip=$1 letter
    for letter in {a..z}; do
        case "$skip" in *"$letter"*) continue ;; esac
        xdotool key alt+"$letter" alt+shift+"$letter"
    done
}

check_access_keys() {
    settings "$work/data.bin" "" 0
    start
    # The search box has the focus at start; Stop (P) is disabled.
    xdotool type --delay 20 12
    stray_alt_letters shcxb
    xdotool type --delay 20 3
    # The path box: Search, the list and the check box come before it in the tab order.
    xdotool key Tab Tab Tab Tab End
    stray_alt_letters shcxb
    xdotool key alt+h
    # The Browse dialog's pattern box, then OK with the first file the pattern lists.
    xdotool key alt+b
    browse=$(window 'Browse\.\.\.')
    wait_active "$browse"
    xdotool key Tab Tab Tab ctrl+a
    xdotool type --delay 20 '*.bi'
    stray_alt_letters oc
    xdotool type --delay 20 n
    xdotool key shift+Tab Home space alt+o
    wait_gone "$browse"
    wait_active "$main"
    xdotool key alt+x
    ended "access keys"
    [ "$(setting 2)" = 123 ] || fail "access keys: search box holds '$(setting 2)', not 123"
    [ "$(setting 1)" = "$work/data.bin" ] ||
        fail "access keys: Browse gave '$(setting 1)', not $work/data.bin (pattern box typed letters)"
    [ "$(setting 3)" = 1 ] || fail "access keys: Alt+H did not check the box"
}

# Waits until the active window is another than the main window (a box or dialog opened).
modal_over_main() {
    for _ in $(seq 100); do
        local active
        active=$(xdotool getactivewindow 2>/dev/null) && [ -n "$active" ] && [ "$active" != "$main" ] &&
            return 0
        sleep 0.1
    done
    fail "$1: no box or dialog opened"
}

# Waits until the program holds the file $1 open: its search is under way.
reading() {
    for _ in $(seq 100); do
        for fd in /proc/"$app"/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = "$1" ] && return 0
        done
        sleep 0.05
    done
    fail "the search of $1 did not start"
}

# Sends signal $2 to the program while it is in state $1 (idle, scan, question, browse), then
# checks that it ended normally and wrote the values it showed.
check_signal() {
    local state=$1 signal=$2 path=$work/data.bin search=A1
    case "$state" in
    scan) path=$work/busy.bin search=0 ;;
    question) path=$work/empty.nes search=1 ;;
    esac
    settings "$path" "" 0
    start
    xdotool type --delay 20 "$search"
    case "$state" in
    scan)
        xdotool key Return
        reading "$path"
        ;;
    question)
        xdotool key Return
        modal_over_main "$state"
        ;;
    browse)
        xdotool key alt+b
        modal_over_main "$state"
        ;;
    esac
    kill -s "$signal" "$app"
    ended "$signal in $state"
    [ "$(setting 1)" = "$path" ] && [ "$(setting 2)" = "$search" ] ||
        fail "$signal in $state: the settings hold '$(setting 1)' '$(setting 2)'"
    [ "$state" != question ] || [ -e "$work/empty.nes" ] || fail "$signal in $state: the file went"
}

check_access_keys
# 400 MiB of hits, so the scan is still running when the signal comes.
head -c $((400 << 20)) /dev/zero | tr '\0' '\020' >"$work/busy.bin"
: >"$work/empty.nes"
check_signal idle TERM
check_signal scan HUP
check_signal question INT
check_signal browse TERM

if [ "$failures" -gt 0 ]; then
    echo "check-desktop: $failures failure(s)" >&2
    exit 1
fi
echo "check-desktop: all checks passed on $display"
