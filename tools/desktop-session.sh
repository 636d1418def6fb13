# Sourced by the scripts that run Tamrack on a virtual desktop: starts an X server on $display
# with a window manager (without one a window never gets the keyboard focus) and leaves their
# process ids in $xvfb and $wm for the caller's clean-up.
# Usage: start_desktop WIDTHxHEIGHT, then window TITLE to wait for a window, wait_active and
# wait_gone to wait for the focus to move. Each waits for what it names, polling, and gives up
# after about five seconds.

start_desktop() {
    # What the server and the window manager say goes to a log, shown only when they fail.
    desktop_log=$(mktemp)
    # -noreset: by default the server resets when its last client leaves, and refuses new
    # clients meanwhile; the window manager, starting just after xdpyinfo below has left, would
    # meet that on a loaded machine and fail to open the display.
    Xvfb "$display" -screen 0 "$1x24" -nolisten tcp -noreset >"$desktop_log" 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    local up=""
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && up=yes && break
        sleep 0.1
    done
    [ -n "$up" ] || desktop_failed "the X server on $display did not start"
    openbox >>"$desktop_log" 2>&1 &
    wm=$!
    # A window mapped before the window manager runs gets no focus: wait until it has announced
    # itself on the root window. A loaded machine may take some seconds.
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null && return 0
        sleep 0.1
    done
    desktop_failed "the window manager did not start on $display"
}

desktop_failed() {
    echo "$1; what the X server and the window manager said:" >&2
    tail -n 20 "$desktop_log" >&2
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
        # Ended means gone or a zombie (state Z) waiting to be reaped below.
        local state
        for _ in $(seq 20); do
            state=$(cut -d ' ' -f 3 "/proc/$pid/stat" 2>/dev/null) || break
            [ -n "$state" ] && [ "$state" != Z ] || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    wm=""
    xvfb=""
    rm -f "${desktop_log:-}"
}
