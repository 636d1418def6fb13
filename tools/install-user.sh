#!/usr/bin/env bash
# Installs Tamrack for the current user, without root: builds a Release copy and puts it in a
# folder the user owns (the settings file Tamrack.cfg is written beside the executable, so the
# folder must be writable), with a menu entry and the icon, so the desktop's application menu
# shows it.
#
# Usage: tools/install-user.sh [--build-dir DIR] [FOLDER]     install (or update)
#        tools/install-user.sh --uninstall [FOLDER]          remove what the install put there
#
# FOLDER defaults to ~/.local/opt/tamrack; the build folder to build-release. Also written:
#   ~/.local/share/applications/tamrack.desktop
#   ~/.local/share/icons/hicolor/32x32/apps/tamrack.png
# Uninstall also removes Tamrack.cfg from FOLDER, then FOLDER itself if nothing else is in it.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

mode=install
build_dir="$source_dir/build-release"
folder=""
while [ $# -gt 0 ]; do
    case "$1" in
    --uninstall) mode=uninstall ;;
    --build-dir)
        build_dir=$(realpath -m "$2")
        shift
        ;;
    -h | --help)
        sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "unknown option: $1" >&2
        exit 2
        ;;
    *) folder=$1 ;;
    esac
    shift
done

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
folder=$(realpath -m "${folder:-$HOME/.local/opt/tamrack}")
case "$folder" in
*[\"\`\$\\%\|\&]* | *$'\n'*)
    echo "choose a folder whose path has none of \" \` \$ \\ % | & or a line break" >&2
    exit 2
    ;;
esac
entry="$data_home/applications/tamrack.desktop"
icon="$data_home/icons/hicolor/32x32/apps/tamrack.png"

# The desktop keeps caches of menu entries and icons; refresh them where the tools exist.
refresh_caches() {
    if command -v update-desktop-database >/dev/null; then
        update-desktop-database -q "$data_home/applications" 2>/dev/null || true
    fi
    if command -v gtk-update-icon-cache >/dev/null && [ -f "$data_home/icons/hicolor/index.theme" ]; then
        gtk-update-icon-cache -q -t "$data_home/icons/hicolor" 2>/dev/null || true
    fi
}

if [ "$mode" = uninstall ]; then
    rm -f "$folder/tamrack" "$folder/Tamrack.cfg" "$entry" "$icon"
    rmdir "$folder" 2>/dev/null || true
    refresh_caches
    echo "Removed Tamrack from $folder and the application menu."
    exit 0
fi

"$source_dir/tools/install-deps.sh" run
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMRACK_BUILD_GUI=ON \
    -DTAMRACK_BUILD_TESTS=OFF -DTAMRACK_BUILD_BENCH=OFF -DTAMRACK_SANITIZE=OFF -DTAMRACK_WERROR=OFF \
    -DTAMRACK_SYSTEM_INSTALL=OFF \
    >/dev/null
cmake --build "$build_dir" --target tamrack

mkdir -p "$folder" "$(dirname "$entry")" "$(dirname "$icon")"
# Replace the executable through a new name, so a copy that is running keeps its old file.
install -m 755 "$build_dir/main_window/tamrack" "$folder/tamrack.new"
mv -f "$folder/tamrack.new" "$folder/tamrack"
install -m 644 "$source_dir/packaging/tamrack.png" "$icon"
# A menu entry needs the executable's absolute path: the folder is not on PATH. Blanks are
# quoted; characters that the entry's own quoting would need to escape are refused above.
sed -e "s|^Exec=.*|Exec=\"$folder/tamrack\"|" -e "s|^TryExec=.*|TryExec=$folder/tamrack|" \
    "$source_dir/packaging/tamrack.desktop" >"$entry.new"
mv -f "$entry.new" "$entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry"
fi
refresh_caches
echo "Installed $folder/tamrack"
echo "Menu entry: $entry"
