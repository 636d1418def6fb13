#!/usr/bin/env bash
# Runs the commands of the README as written, so that the README cannot drift from the code.
# Every ```sh block of README.md follows a line that says how it is checked:
#   <!-- readme-check: run -->         run as it stands, in the README's order
#   <!-- readme-check: window -->      run on a virtual desktop (Xvfb and openbox); the window
#                                      "Tamrack" must open, is closed with SIGTERM as a logout
#                                      closes it, and the block must then end with status 0
#   <!-- readme-check: transcript -->  "$ " lines are run, and what they print must be the lines
#                                      below them ("..." stands for any further lines)
#   <!-- readme-check: last -->        run after all the others (it removes the build folders)
#   <!-- readme-check: not run: WHY --> not run, for the reason given
# A block without such a line fails the check, as does a block that fails or prints a compiler
# warning. The blocks run with bash -e, one after another, in a fresh clone of this checkout
# (its tracked and new files as they are now) inside a folder only its owner may enter, as a
# clone in /root is; HOME is a scratch folder there. The files the examples search
# (dragonw2.nes, dragonw3.nes, roms/) are made in the clone first, and tamrack-scan is found
# on PATH in the clone's build/cli.
# Usage: tools/readme-check.sh [--list]     (--list: only show each block's kind and line)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
readme=$source_dir/README.md

# The blocks, as "kind<TAB>line<TAB>file holding the block's text".
blocks_dir=$(mktemp -d)
scratch=$(mktemp -d)
chmod 700 "$scratch"
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    if [ -n "${xvfb:-}" ]; then stop_desktop; fi
    rm -rf "$blocks_dir" "$scratch"
}
trap cleanup EXIT

awk -v dir="$blocks_dir" '
    /^```sh$/ {
        n++
        file = dir "/" n
        printf "%s\t%d\t%s\n", (previous ~ /^<!-- readme-check: .* -->$/ ? previous : "none"), NR, file
        inside = 1
        printf "" > file
        next
    }
    inside && /^```$/ { inside = 0; close(file); next }
    inside { print > file; next }
    { previous = $0 }
' "$readme" | sed -E 's/^<!-- readme-check: (.*) -->\t/\1\t/' >"$blocks_dir/index"

unmarked=$(awk -F'\t' '$1 == "none" { print "README.md:" $2 }' "$blocks_dir/index")
if [ -n "$unmarked" ]; then
    echo "readme-check: these sh blocks do not say how they are checked (<!-- readme-check: ... -->):" >&2
    echo "$unmarked" >&2
    exit 1
fi
bad_kind=$(awk -F'\t' '$1 !~ /^(run|window|transcript|last|not run: .+)$/ { print "README.md:" $2 ": " $1 }' \
    "$blocks_dir/index")
if [ -n "$bad_kind" ]; then
    echo "readme-check: unknown kinds of check:" >&2
    echo "$bad_kind" >&2
    exit 1
fi
if [ "${1:-}" = --list ]; then
    cut -f1,2 "$blocks_dir/index" | sed 's/^\(.*\)\t\(.*\)$/README.md:\2: \1/'
    exit 0
fi

# The clone: the checkout's tracked files and new files not ignored, as they are now.
clone=$scratch/tamrack
git clone -q "$source_dir" "$clone"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$source_dir" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$clone"
(cd "$source_dir" && git ls-files -z --deleted) | (cd "$clone" && xargs -0 -r rm -f)
# The examples' files: dragonw2.nes holds "345" at 1 and 5, dragonw3.nes no high digit 4, and
# roms/ one file with "345" and one with "1234".
printf '\x00\x13\x24\x35\x46\x13\x24\x35' >"$clone/dragonw2.nes"
printf '\x01\x02' >"$clone/dragonw3.nes"
mkdir "$clone/roms"
cp "$clone/dragonw2.nes" "$clone/roms/"
printf '\x01\x02\x03\x04' >"$clone/roms/table.bin"
mkdir "$scratch/home"
# The compiler cache, where one is used, stays the caller's: HOME changes below.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
# Paths in the clone are taken relative, so build/ and build-release/, whose Release builds compile
# the same sources with the same flags, share the cached objects, and the builds with debugging
# information (tools/test.sh's) leave the folder they ran in out of the hash: the clone is in a new
# temporary folder each run, and otherwise no object of those builds was ever found again.
export CCACHE_BASEDIR=$clone CCACHE_NOHASHDIR=1
export HOME=$scratch/home
export PATH=$clone/build/cli:$PATH
unset XDG_DATA_HOME XDG_CONFIG_HOME

failures=0
fail() {
    echo "FAIL README.md:$line ($kind): $*" >&2
    failures=$((failures + 1))
}

# The block's output, shown when it fails; a compiler warning fails it too.
check_output() {
    if grep -q ': warning: ' "$1"; then
        fail "a compiler warning: $(grep -m 3 -A 3 ': warning: ' "$1")"
    fi
}

run_block() {
    local status=0
    (cd "$clone" && bash -e "$1") </dev/null >"$scratch/out" 2>&1 || status=$?
    check_output "$scratch/out"
    [ $status = 0 ] || fail "status $status: $(tail -n 30 "$scratch/out")"
}

# The window's block runs in the background on a virtual desktop, as a user would start it.
run_window_block() {
    local caller_display=${DISPLAY-}
    if [ -z "${xvfb:-}" ]; then
        for n in $(seq 90 250); do
            if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
                # shellcheck disable=SC2034 # read by start_desktop
                display=:$n
                break
            fi
        done
        # shellcheck source=tools/desktop-session.sh
        . "$source_dir/tools/desktop-session.sh"
        start_desktop 1024x768
    fi
    (cd "$clone" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash -e "$1") \
        </dev/null >"$scratch/out" 2>&1 &
    app_pid=$!
    local wid="" status=0
    # The block builds first: wait as long as it lives.
    while kill -0 "$app_pid" 2>/dev/null; do
        wid=$(xdotool search --onlyvisible --name '^Tamrack$' 2>/dev/null | head -n 1) || true
        [ -n "$wid" ] && break
        sleep 1
    done
    if [ -n "$wid" ]; then
        local pid
        pid=$(xdotool getwindowpid "$wid" 2>/dev/null) || pid=""
        [ -n "$pid" ] && kill -TERM "$pid"
        for _ in $(seq 100); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$app_pid" 2>/dev/null && fail "the program did not end at SIGTERM"
    else
        fail "no window \"Tamrack\" opened"
    fi
    wait "$app_pid" || status=$?
    app_pid=""
    # The other blocks run without the virtual desktop, as they would in a terminal.
    stop_desktop
    xvfb=""
    if [ -n "$caller_display" ]; then export DISPLAY=$caller_display; else unset DISPLAY; fi
    check_output "$scratch/out"
    [ $status = 0 ] || fail "status $status: $(tail -n 30 "$scratch/out")"
}

# Runs each "$ " line and compares what it prints with the lines below it.
run_transcript() {
    local expected="" command="" lines
    lines=$(cat "$1")
    compare() {
        [ -n "$command" ] || return 0
        local actual
        actual=$(cd "$clone" && bash -c "$command" 2>&1 </dev/null) || true
        if [ "$(tail -n 1 <<<"$expected")" = "..." ]; then
            local head
            head=$(sed '$d' <<<"$expected")
            actual=$(head -n "$(wc -l <<<"$head")" <<<"$actual")
            expected=$head
        fi
        [ "$actual" = "$expected" ] ||
            fail "\$ $command"$'\n'"printed:"$'\n'"$actual"$'\n'"the README shows:"$'\n'"$expected"
    }
    while IFS= read -r text; do
        if [[ $text == '$ '* ]]; then
            compare
            command=${text#\$ }
            expected=""
        else
            expected+=${expected:+$'\n'}$text
        fi
    done <<<"$lines"
    compare
}

# In the README's order, apart from the blocks that run last.
while IFS=$'\t' read -r kind line file; do
    case "$kind" in
    run | window | transcript)
        echo "== README.md:$line: $kind (at ${SECONDS} s) =="
        case "$kind" in
        run) run_block "$file" ;;
        window) run_window_block "$file" ;;
        transcript) run_transcript "$file" ;;
        esac
        ;;
    "not run: "*) echo "== README.md:$line: ${kind} ==" ;;
    esac
done <"$blocks_dir/index"
while IFS=$'\t' read -r kind line file; do
    if [ "$kind" = last ]; then
        echo "== README.md:$line: $kind (at ${SECONDS} s) =="
        run_block "$file"
        # The removal takes every build folder that the README's commands made.
        left=$(cd "$clone" && find . -maxdepth 1 -name 'build*' -type d)
        [ -z "$left" ] || fail "build folders left: $left"
    fi
done <"$blocks_dir/index"

[ $failures = 0 ] || {
    echo "readme-check: $failures failures" >&2
    exit 1
}
echo "readme-check: every README command that is run ran as written"
