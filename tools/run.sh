#!/usr/bin/env bash
# Installs what building and running Tamrack needs, when it is missing, builds the program (and
# tamrack-scan) in build/ and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

no_session() {
    echo "Tamrack is a desktop program: it needs a graphical session (an X11 or Wayland desktop)." >&2
    echo "$1" >&2
    echo "Start tools/run.sh from a terminal inside your desktop session; the search without a" \
        "window is tamrack-scan (cli/tamrack-scan.md)." >&2
    exit 1
}

# Says whether the X server that $DISPLAY names answers, so a session that is gone gets this
# script's message instead of Qt's abort. Forms it does not know are left to Qt.
x_server_answers() {
    local host=${DISPLAY%:*} number=${DISPLAY##*:}
    number=${number%%.*}
    [[ $number =~ ^[0-9]+$ ]] || return 0
    if [ -z "$host" ] || [ "$host" = unix ]; then
        # The socket file, or the abstract socket that a chroot or container still reaches.
        [ -S "/tmp/.X11-unix/X$number" ] && return 0
        grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2>/dev/null
    else
        timeout 3 bash -c ">/dev/tcp/$host/$((6000 + number))" 2>/dev/null
    fi
}

# Known before anything is installed or built: without either variable no desktop is reachable.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    no_session "Neither DISPLAY nor WAYLAND_DISPLAY is set, so there is no screen to open the window on."
fi
extra=()
if [ -z "${DISPLAY:-}" ]; then
    # A Wayland session without XWayland: Qt needs its Wayland plugin.
    extra=(qt6-wayland)
fi

tools/install-deps.sh run "${extra[@]}"
# Every option set, whatever an earlier configure of build/ left in its cache.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMRACK_BUILD_GUI=ON \
    -DTAMRACK_BUILD_TESTS=OFF -DTAMRACK_BUILD_BENCH=OFF -DTAMRACK_SANITIZE=OFF \
    -DTAMRACK_WERROR=OFF -DTAMRACK_SYSTEM_INSTALL=OFF
# tamrack-scan too: the README's examples of the command line run it from build/.
cmake --build build --target tamrack tamrack-scan

if [ -n "${DISPLAY:-}" ] && ! x_server_answers; then
    no_session "No X server answers at DISPLAY=$DISPLAY."
fi
exec build/main_window/tamrack "$@"
