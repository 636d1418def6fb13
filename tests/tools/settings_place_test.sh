#!/usr/bin/env bash
# Where a built window keeps its settings: "beside" its executable (every build but the
# package's) or "per-user" in $XDG_CONFIG_HOME/tamrack, else ~/.config/tamrack (the package's).
# The program is copied into a folder of its own, which the per-user build must leave alone (as
# /usr/bin), and started on Qt's offscreen platform; SIGTERM, as at a logout, closes it, which
# writes the settings. Each case starts it twice: the first start finds no file and writes one
# (making the per-user folders, open to their owner alone); the second finds the values the test
# put into that file and writes them back, and nothing is written anywhere else.
# Usage: settings_place_test.sh PROGRAM beside|per-user
set -uo pipefail
program=$1
place=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
failures=0

fail() {
    echo "FAIL [$case_name] $*"
    failures=$((failures + 1))
}

# Starts the program copy with the environment given, waits until it catches SIGTERM, sends it,
# and waits for the end (a message box about a failed write would keep it open: a failure).
run_window() {
    env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/runtime" "$@" \
        "$folder/tamrack" &
    local pid=$! tries
    for ((tries = 0; tries < 200; tries++)); do
        # SIGTERM is bit 15 of the caught signals: the program is ready to close on it.
        local caught
        caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || break
        [ -n "$caught" ] && (((0x$caught >> 14) & 1)) && break
        sleep 0.05
    done
    kill -TERM "$pid" 2>/dev/null
    for ((tries = 0; tries < 200; tries++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "the program did not end on SIGTERM"
    fi
    wait "$pid"
}

# Every file under the case's folders, but the program itself.
files_written() {
    (cd "$work" && find . -type f ! -path ./program/tamrack | sort)
}

# Case: name, the settings file expected for "beside" and for "per-user" (relative to the
# case's folder), then the environment.
check_case() {
    case_name=$1
    local expected_beside=$2 expected_per_user=$3
    shift 3
    work=$scratch/$case_name
    folder=$work/program
    mkdir -p "$folder" "$work/home" "$work/run"
    cp "$program" "$folder/tamrack"
    local expected=$expected_beside
    if [ "$place" = per-user ]; then
        expected=$expected_per_user
        chmod 555 "$folder"
    fi
    local environment=()
    local variable
    for variable in "$@"; do
        environment+=("${variable//@/$work}")
    done

    (cd "$work/run" && run_window "${environment[@]}")
    if [ ! -f "$work/$expected" ]; then
        fail "no settings file at $expected; written: $(files_written | tr '\n' ' ')"
        return
    fi
    if [ "$place" = per-user ]; then
        local mode
        mode=$(stat -c %a "$(dirname "$work/$expected")")
        [ "$mode" = 700 ] || fail "the new settings folder has mode $mode, not 700"
    fi
    printf 'C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n' >"$work/$expected"
    (cd "$work/run" && run_window "${environment[@]}")
    local content
    content=$(od -c "$work/$expected")
    if [ "$content" != "$(printf 'C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n' | od -c)" ]; then
        fail "the second start did not keep the values: $content"
    fi
    local others
    others=$(files_written | grep -vxF "./$expected")
    [ -z "$others" ] || fail "files written elsewhere: $others"
    chmod 755 "$folder"
}

check_case xdg_config_home program/Tamrack.cfg config/tamrack/Tamrack.cfg \
    HOME=@/home XDG_CONFIG_HOME=@/config
check_case home_alone program/Tamrack.cfg home/.config/tamrack/Tamrack.cfg HOME=@/home
check_case relative_xdg_config_home_is_ignored program/Tamrack.cfg home/.config/tamrack/Tamrack.cfg \
    HOME=@/home XDG_CONFIG_HOME=config
check_case xdg_config_home_with_a_slash program/Tamrack.cfg config/tamrack/Tamrack.cfg \
    HOME=@/home XDG_CONFIG_HOME=@/config/
check_case home_not_utf8 program/Tamrack.cfg $'\x83\x5E\x83\x8D/.config/tamrack/Tamrack.cfg' \
    HOME=@/$'\x83\x5E\x83\x8D'

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "settings place ($place): all cases passed"
