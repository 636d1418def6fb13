#!/usr/bin/env bash
# Installs the Debian 12 packages Tamrack needs to build, test and run, when they are missing.
# Usage: tools/install-deps.sh [extra-package ...]
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2 clang-format desktop-file-utils
    clang-14 libclang-rt-14-dev llvm-14
    g++-mingw-w64-x86-64 wine wine64 googletest
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# Without recommends: the GTK platform theme that Qt recommends changes the default font and
# style from one machine to the next.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
