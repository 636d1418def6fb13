# Sourced by the scripts that run Tamrack on a virtual desktop: starts an X server on $display
# with a window manager (without one a window never gets the keyboard focus) and leaves their
# process ids in $xvfb and $wm for the caller's clean-up.
# Usage: start_desktop WIDTHxHEIGHT, then window TITLE to wait for a window.

start_desktop() {
    Xvfb "$display" -screen 0 "$1x24" -nolisten tcp &
    xvfb=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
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
