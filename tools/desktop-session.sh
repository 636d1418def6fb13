# Sourced by the scripts that run Tamrack on a virtual desktop: starts an X server on $display
# with a window manager (without one a window never gets the keyboard focus) and leaves their
# process ids in $xvfb and $wm for the caller's clean-up.
# Usage: start_desktop WIDTHxHEIGHT, then window TITLE to wait for a window, wait_active and
# wait_gone to wait for the focus to move. Each waits for what it names, polling, and gives up
# after about five seconds.

start_desktop() {
    Xvfb "$display" -screen 0 "$1x24" -nolisten tcp &
    xvfb=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    wm=$!
    # A window mapped before the window manager runs gets no focus: wait until it has announced
    # itself on the root window.
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "the window manager did not start" >&2
    exit 1
}

# Waits for a visible window whose title is exactly $1 and prints its id.
window() {
    local wid=""
    for _ in $(seq 50); do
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

# Waits until the window $1 is the active one, so that keys sent next reach it.
wait_active() {
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    echo "the window $1 did not become active" >&2
    exit 1
}

# Waits until the window $1 is no longer shown.
wait_gone() {
    for _ in $(seq 50); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
        sleep 0.1
    done
    echo "the window $1 stayed open" >&2
    exit 1
}

# Ends the window manager and the X server, by force when they have not ended within two
# seconds: a server left behind would keep the caller's output open and its display taken.
stop_desktop() {
    local pid
    for pid in ${wm:-} ${xvfb:-}; do
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    wm=""
    xvfb=""
}
