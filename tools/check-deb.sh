#!/usr/bin/env bash
# Checks the Debian package as a user meets it, in a fresh Debian 12 root made by
# `debootstrap --variant=minbase bookworm`:
# - apt installs it with the packages it needs, and none that only building needs;
# - tamrack-scan --version runs, and a search finds its hit;
# - the window starts on an Xvfb display as an ordinary user, and keeps its settings across a
#   restart in ~/.config/tamrack/, writing nothing anywhere else;
# - its menu entry passes desktop-file-validate; man tamrack-scan and man tamrack read;
# - apt remove leaves nothing of it behind but the user's settings.
# Then prints the package's size, its installed size and the packages it pulled in.
# Needs root (chroot, mounts) and debootstrap; downloads about 100 MB of Debian packages.
# Usage: tools/check-deb.sh [--base FOLDER] [--keep] DEB
#   --base FOLDER  start from a copy of a root that debootstrap made before, untouched since
#   --keep         leave the root in place afterwards (it is printed)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

base=""
keep=0
deb=""
while [ $# -gt 0 ]; do
    case "$1" in
    --base)
        base=$2
        shift
        ;;
    --keep) keep=1 ;;
    -h | --help)
        sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) deb=$(realpath "$1") ;;
    esac
    shift
done
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "usage: tools/check-deb.sh [--base FOLDER] [--keep] DEB (tools/build-deb.sh makes it)" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "tools/check-deb.sh needs root: it makes a Debian root and runs apt in it" >&2
    exit 2
fi
"$source_dir/tools/install-deps.sh" run debootstrap >/dev/null

root=$(mktemp -d /var/tmp/tamrack-check-XXXXXX)
mounted=()
xvfb_pid=""
window_pid=""
finish() {
    [ -z "$window_pid" ] || kill -KILL "$window_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
    if [ $keep -eq 0 ]; then
        rm -rf --one-file-system "$root"
    else
        echo "The root stays in $root"
    fi
}
trap finish EXIT

step() {
    echo "== $1"
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Commands in the root: as root, or as the ordinary user "ada" with the Xvfb display. Arrays, not
# functions, so that a command started in the background is the process whose id $! gives.
in_root=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
    DEBIAN_FRONTEND=noninteractive)
as_user=(chroot --userspec=ada:ada "$root" env -i PATH=/usr/bin:/bin HOME=/home/ada USER=ada
    LANG=C.UTF-8 DISPLAY=:77 XDG_RUNTIME_DIR=/tmp/runtime-ada)

if [ -n "$base" ]; then
    step "copying the fresh root $base"
    cp -a "$base"/. "$root"/
else
    step "making a fresh Debian 12 root (debootstrap --variant=minbase bookworm)"
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi
for mount_point in proc dev sys; do
    case $mount_point in
    proc) mount -t proc proc "$root/proc" ;;
    *) mount --rbind "/$mount_point" "$root/$mount_point" ;;
    esac
    mounted+=("$root/$mount_point")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")

step "apt install $package"
"${in_root[@]}" apt-get update -qq
"${in_root[@]}" dpkg-query -W -f '${Package}\n' | sort >"$root/tmp/before"
with_recommends=$("${in_root[@]}" apt-get install -s "$package" | grep -c '^Inst ')
"${in_root[@]}" apt-get install -y -qq --no-install-recommends "$package" >/dev/null
"${in_root[@]}" dpkg-query -W -f '${Package}\n' | sort >"$root/tmp/after"
pulled=$(comm -13 "$root/tmp/before" "$root/tmp/after" | grep -vx tamrack || true)
build_only=$(grep -E -- '-dev$|^(gcc|g\+\+|cpp)(-[0-9]+)?$|^(cmake|ninja-build|pandoc|lintian|librsvg2-bin|build-essential)$' <<<"$pulled" || true)
[ -z "$build_only" ] || fail "the package pulled in what only building needs: $build_only"

step "tamrack-scan"
version=$("${in_root[@]}" tamrack-scan --version)
echo "$version"
[[ $version == "tamrack-scan "[0-9]* ]] || fail "tamrack-scan --version printed '$version'"
printf '\x00\x13\x24\x35' >"$root/tmp/dragonw2.nes"
found=$("${in_root[@]}" tamrack-scan 345 /tmp/dragonw2.nes)
[ "$found" = "1-  132435" ] || fail "tamrack-scan 345 found '$found'"

step "the tools of the check: xvfb xauth xdotool desktop-file-utils man-db"
"${in_root[@]}" apt-get install -y -qq --no-install-recommends xvfb xauth xdotool desktop-file-utils \
    man-db >/dev/null
"${in_root[@]}" desktop-file-validate /usr/share/applications/tamrack.desktop
"${in_root[@]}" useradd --create-home --shell /bin/bash ada
install -d -m 700 -o "$(stat -c %u "$root/home/ada")" -g "$(stat -c %g "$root/home/ada")" \
    "$root/tmp/runtime-ada"

step "man tamrack-scan, man tamrack"
# Justified text: runs of blanks become one.
page=$("${in_root[@]}" env MANPAGER=cat MANWIDTH=200 man tamrack-scan 2>&1 | tr -s ' ')
grep -q 'tamrack-scan - search files for runs of bytes' <<<"$page" || fail "man tamrack-scan: $page"
grep -q -- '--color' <<<"$page" || fail "man tamrack-scan has no --color"
"${in_root[@]}" env MANPAGER=cat man tamrack | grep -q 'tamrack/Tamrack.cfg' || fail "man tamrack"
"${in_root[@]}" whatis tamrack-scan

step "the window as the user ada, on Xvfb :77"
"${in_root[@]}" Xvfb :77 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
    [ -S "$root/tmp/.X11-unix/X77" ] && break
    sleep 0.1
done
settings=/home/ada/.config/tamrack/Tamrack.cfg
# Starts the window, waits until it shows, closes it as a logout does (SIGTERM), and waits for
# its end.
window_session() {
    "${as_user[@]}" tamrack &
    window_pid=$!
    local pid=$window_pid shown="" i
    for ((i = 0; i < 150; i++)); do
        shown=$("${as_user[@]}" xdotool search --onlyvisible --name '^Tamrack$' 2>/dev/null || true)
        [ -n "$shown" ] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.2
    done
    [ -n "$shown" ] || fail "the window did not show"
    kill -TERM $pid
    for ((i = 0; i < 100; i++)); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null; then
        kill -KILL $pid
        fail "the window did not close on SIGTERM"
    fi
    wait $pid || true
    window_pid=""
}
window_session
[ -f "$root$settings" ] || fail "the first close wrote no $settings"
echo "first close wrote $settings: $(od -An -c "$root$settings" | tr -s ' ')"
# Owner by number: the names here are the host's.
folder_is=$(stat -c '%u %a' "$root/home/ada/.config/tamrack")
[ "$folder_is" = "$("${in_root[@]}" id -u ada) 700" ] ||
    fail "~/.config/tamrack has owner and mode $folder_is, not ada's and 700"
# Values the user had in the boxes at the last close; the next start reads them and its close
# writes them back.
printf '/home/ada/dragonw2.nes\r\n12F3\r\n1\r\n' >"$root$settings"
window_session
[ "$(cat "$root$settings")" = "$(printf '/home/ada/dragonw2.nes\r\n12F3\r\n1\r\n')" ] ||
    fail "the restart did not keep the settings: $(od -c "$root$settings")"
strays=$(find "$root" -xdev -name Tamrack.cfg ! -path "$root$settings")
[ -z "$strays" ] || fail "settings written elsewhere: $strays"
echo "the restart kept the settings in $settings"

step "apt remove tamrack"
installed_size=$("${in_root[@]}" dpkg-query -W -f '${Installed-Size}' tamrack)
files=$("${in_root[@]}" dpkg-query -L tamrack)
"${in_root[@]}" apt-get remove -y -qq tamrack >/dev/null
rm -f "$root$package"
# Folders that other packages share stay; every file of the package and every folder of its own
# (with "tamrack" in its name, found below) goes.
left=$(while read -r file; do
    [ ! -e "$root$file" ] || [ -d "$root$file" ] || echo "$file"
done <<<"$files")
[ -z "$left" ] || fail "apt remove left: $left"
left=$(cd "$root" && find . -xdev -ipath '*tamrack*' ! -path ./home/ada/.config/tamrack \
    ! -path "./home/ada/.config/tamrack/*" ! -path './var/lib/dpkg/*' ! -path './var/cache/*')
[ -z "$left" ] || fail "apt remove left: $left"
"${in_root[@]}" dpkg-query -W -f '${Status}\n' tamrack 2>/dev/null | grep -q 'config-files' &&
    fail "dpkg keeps configuration files of tamrack"
echo "nothing left but $(cd "$root" && find ./home/ada/.config/tamrack | tr '\n' ' ')"

step "summary"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
echo "installed size: $installed_size KiB"
echo "pulled in with --no-install-recommends: $(wc -w <<<"$pulled") packages:" $pulled
echo "a plain apt install (with recommends) would install $with_recommends packages"
echo "all checks passed"
