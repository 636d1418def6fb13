#!/usr/bin/env bash
# Builds the Debian package, BUILD-FOLDER/tamrack_VERSION_ARCH.deb (build-deb/ by default), and
# checks it: lintian, the AppStream file, the menu entry, and that the packaged window keeps its
# settings per user. Further arguments go to cmake.
# Usage: tools/build-deb.sh [BUILD-FOLDER [CMAKE-OPTION...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
shift $(($# > 0 ? 1 : 0))

tools/install-deps.sh deb
# Debian's optimisation and hardening flags, as Debian's own package tools give them, with every
# hardening feature on (binding at start, too).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
link_flags=$(dpkg-buildflags --get LDFLAGS)
# Every option set, whatever an earlier configure of the folder left in its cache.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTAMRACK_SYSTEM_INSTALL=ON -DTAMRACK_BUILD_GUI=ON -DTAMRACK_BUILD_TESTS=OFF \
    -DTAMRACK_BUILD_BENCH=OFF -DTAMRACK_SANITIZE=OFF -DTAMRACK_WERROR=OFF \
    "-DCMAKE_CXX_FLAGS=$cxx_flags" "-DCMAKE_EXE_LINKER_FLAGS=$link_flags" "$@" >/dev/null
cmake --build "$build"
rm -f "$build"/tamrack_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/tamrack_*.deb)

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
appstreamcli validate --no-net --pedantic "$contents"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$contents"/usr/share/applications/tamrack.desktop
tests/tools/settings_place_test.sh "$contents"/usr/bin/tamrack per-user
# Errors fail the build; each warning left is explained in the README.
echo "lintian:"
lintian --fail-on error --display-info "$deb"
echo "Built $deb ($(du -k "$deb" | cut -f1) KiB)"
