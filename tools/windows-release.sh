#!/usr/bin/env bash
# Makes the release for Windows users: out/tamrack-VERSION-windows-x64.zip, a folder holding
# tamrack.exe and tamrack-scan.exe (stripped, no DLL beside them), a README for Windows users,
# Tamrack's license and Qt's license notice. Builds Qt for Windows first when it is not in the
# cache (tools/build-qt-windows.sh), then the programs in build-release-win/.
# Usage: tools/windows-release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run g++-mingw-w64-x86-64 zip
qt=$(tools/build-qt-windows.sh | tail -n 1)
build=build-release-win

cmake -S . -B "$build" -G Ninja --toolchain "$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DTAMRACK_BUILD_GUI=ON -DTAMRACK_BUILD_TESTS=OFF -DTAMRACK_BUILD_BENCH=OFF
cmake --build "$build" -j2 --target tamrack tamrack-scan

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
qt_version=$(basename "$qt" | cut -d- -f2)
name=tamrack-$version-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder" out

for program in main_window/tamrack cli/tamrack-scan; do
    exe=$folder/$(basename "$program").exe
    x86_64-w64-mingw32-strip -o "$exe" "$build/$program.exe"
    # Only Windows' own DLLs: a MinGW runtime or a Qt DLL would be missing on the user's machine.
    foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
        grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|uxtheme|imm32|winmm|ws2_32|dwmapi|shlwapi|shcore|version|setupapi|netapi32|userenv|uuid|mpr|crypt32|secur32|bcrypt|wtsapi32|d3d9|d3d11|dxgi|dwrite|authz|comctl32|ntdll|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$' ||
        true)
    if [ -n "$foreign" ]; then
        echo "windows-release: $(basename "$exe") needs DLLs that Windows does not have: $foreign" >&2
        exit 1
    fi
done
sed -e "s/@VERSION@/$version/" -e "s/@QT_VERSION@/$qt_version/" packaging/windows/README.txt |
    sed 's/$/\r/' >"$folder/README.txt"
sed 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
{
    echo "tamrack.exe contains the Qt $qt_version libraries (Qt Core, Qt Gui, Qt Widgets and"
    echo "their Windows platform and style plugins), linked statically, with the copies of zlib,"
    echo "PCRE2, libpng, FreeType and HarfBuzz that come with Qt. Qt is Copyright (C) The Qt"
    echo "Company Ltd. and other contributors, and is used here under the GNU Lesser General"
    echo "Public License version 3 (LGPL-3), whose text follows; the GNU General Public License"
    echo "version 3 that it builds on is LICENSE.txt."
    echo
    echo "The Qt source is Debian's qt6-base source package, version $(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"
    echo "(apt-get source qt6-base), built by tools/build-qt-windows.sh of Tamrack's source with"
    echo "one change, made by that script: in src/plugins/platforms/windows/qwindowswindow.cpp,"
    echo "isSoftwareGl() asks about OpenGL only when OpenGL is built. Tamrack's source is free"
    echo "under the GPL, so tamrack.exe can be built again against a changed Qt."
    echo
    echo "The copyright and license of each part of Qt's source, as Debian lists them, follow"
    echo "the LGPL-3 text."
    echo
    echo "======================================================================================"
    echo
    cat /usr/share/common-licenses/LGPL-3
    echo
    echo "======================================================================================"
    echo
    cat /usr/share/doc/libqt6core6/copyright
} | sed 's/$/\r/' >"$folder/QT-LICENSE.txt"

rm -f "out/$name.zip"
(cd "$stage" && zip -q -9 -r -X "$OLDPWD/out/$name.zip" "$name")
echo "out/$name.zip:"
unzip -l "out/$name.zip"
