#!/usr/bin/env bash
# Reads Tamrack's windows as a screen reader does: starts the program under a virtual X server
# with its own session bus and the AT-SPI registry, prints the accessibility tree of the main
# window and of the Browse dialog, and fails when a control there has no name or a line of the
# list cannot be read.
# Needs: xvfb xauth xdotool openbox x11-utils dbus at-spi2-core python3-pyatspi.
# Usage: tools/check-accessibility.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
binary=$(realpath "$build/main_window/tamrack")

if [ -z "${TAMRACK_IN_SESSION:-}" ]; then
    # A session bus of our own, so the AT-SPI bus that the reader asks for is ours too.
    exec env TAMRACK_IN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

display=:${TAMRACK_A11Y_DISPLAY:-94}
work=$(mktemp -d)
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    [ -z "${app:-}" ] || kill "$app" 2>/dev/null || true
    stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tools/desktop-session.sh
. tools/desktop-session.sh
start_desktop 800x600

cp "$binary" "$work/tamrack"
for _ in $(seq 3); do printf '\x01\x13\x24\x35'; done >"$work/dragonw2.nes"
printf '"%s"\r\n"%s"\r\n0\r\n' "$work/dragonw2.nes" 345 >"$work/Tamrack.cfg"
# The accessibility bus runs before the program starts, as on a desktop.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null
# Qt talks to the AT-SPI bus only when asked, as a running screen reader would ask.
(cd "$work" && exec env -u QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORMTHEME= ./tamrack) &
app=$!

main=$(window Tamrack)
xdotool windowactivate --sync "$main" 2>/dev/null || true
wait_active "$main"
xdotool key Return # a search, so the list has lines to read

read_tree() {
    /usr/bin/python3 - "$1" <<'EOF'
import sys
import time

import pyatspi

window_name = sys.argv[1]
# Controls a reader must be able to name; the rest (panels, scroll bars, the frame) may be silent.
NAMED = {"push button", "check box", "text", "list", "combo box", "label", "table", "list box"}

def app_of_tamrack():
    for _ in range(50):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name.lower() == "tamrack":
                return app
        time.sleep(0.1)
    sys.exit("Tamrack is not on the AT-SPI bus")

def walk(node, depth, lines, problems):
    role = node.getRoleName()
    name = node.name
    line = "  " * depth + f"{role}: {name!r}"
    if role in NAMED and not name:
        problems.append(line.strip())
        line += "   <-- no name"
    lines.append(line)
    if role in ("list item", "table cell") and not name:
        problems.append("unreadable line")
    for child in node:
        if child is not None:
            walk(child, depth + 1, lines, problems)

def has_lines(lines):
    return any(line.lstrip().startswith(("list item:", "table cell:")) for line in lines)

app = app_of_tamrack()
# The window may not be on the bus yet, and the main window's list fills as its search runs:
# read again until the window is there and, for the main window, its list has lines.
for _ in range(50):
    lines, problems = [], []
    found = False
    for window in app:
        if window is not None and window.name == window_name:
            found = True
            walk(window, 0, lines, problems)
    if found and (window_name != "Tamrack" or has_lines(lines)):
        break
    time.sleep(0.1)
print("\n".join(lines))
if not found:
    sys.exit(f"no window named {window_name!r}")
if problems:
    sys.exit("controls without a name: " + "; ".join(problems))
EOF
}

status=0
echo "== main window =="
read_tree Tamrack || status=1
xdotool key alt+b
browse=$(window 'Browse\.\.\.')
wait_active "$browse"
echo "== Browse dialog =="
read_tree 'Browse...' || status=1
xdotool key Escape
wait_gone "$browse"
wait_active "$main"
xdotool key alt+x
wait "$app" || true
app=""
exit $status
