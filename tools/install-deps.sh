#!/usr/bin/env bash
# Installs the Debian 12 packages Tamrack needs, when they are missing.
# Usage: tools/install-deps.sh [run|deb|test] [extra-package ...]
#   run   what building and running the program needs (tools/run.sh, tools/install-user.sh)
#   deb   that, plus what building and checking the Debian package needs (tools/build-deb.sh)
#   test  run's, plus the tests, the benchmarks, the format check and the fuzzers (tools/test.sh,
#         CI); the default, so older callers that pass only extra packages get everything
# Without root and without sudo it installs nothing: it prints the apt-get command to run as root
# and fails.
set -euo pipefail

set_name="test"
case "${1:-}" in
run | deb | test)
    set_name=$1
    shift
    ;;
esac

# Qt 6 Widgets with its platform plugins (X11 and offscreen), the compiler and the build tools,
# and a font: a minimal Debian has none, and Qt draws no text without one.
packages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-liberation2
)
if [ "$set_name" = deb ]; then
    packages+=(
        # The manual pages from their Markdown, the icons from their SVG.
        pandoc librsvg2-bin
        # The package's checks: Debian's package checker, the AppStream and menu entry checkers.
        lintian appstream desktop-file-utils
    )
fi
if [ "$set_name" = test ]; then
    packages+=(
        libgtest-dev libgmock-dev libbenchmark-dev python3 desktop-file-utils
        # The JSON output of tamrack-scan is read back by a real parser in its tests.
        nlohmann-json3-dev
        # The desktop check: the real program on a virtual X display with a window manager.
        xvfb xauth openbox xdotool x11-utils
        # One clang-format version for everyone: another formats some lines differently.
        clang-format-14
        # The fuzzers: libFuzzer and the sanitizer runtimes, and llvm-symbolizer.
        clang-14 libclang-rt-14-dev llvm-14
        # The shells whose completion of tamrack-scan is tested (bash is always there).
        zsh fish
    )
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

# Without recommends: the GTK platform theme that Qt recommends changes the default font and
# style from one machine to the next.
install=(apt-get install -y --no-install-recommends "${missing[@]}")
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Tamrack needs these Debian packages, and installing them needs root:" >&2
        echo "  ${missing[*]}" >&2
        echo "Run this as root, then start the script again:" >&2
        echo "  apt-get update && ${install[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
# Through env: sudo drops the caller's environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}" -qq
