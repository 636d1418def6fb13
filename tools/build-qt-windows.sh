#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows from Debian's own source of qt6-base (the version of the
# host tools installed here), cross-compiled with the project's MinGW-w64 toolchain, and installs
# it into a cache folder outside the checkout. A second run with the same Qt version and the same
# options finds the cache and does nothing. Prints the install prefix on its last line.
#
# Usage: tools/build-qt-windows.sh
#   TAMRACK_QT_WINDOWS_CACHE   the cache folder (default ${XDG_CACHE_HOME:-~/.cache}/tamrack)
#   TAMRACK_QT_WINDOWS_PREFIX  a static Qt for Windows installed elsewhere: printed, nothing built
#
# Debian ships no Qt for Windows, only its source; building it once costs about 66 CPU-minutes
# (35-40 minutes on an idle 2-core machine), a 2.2 GB build folder that is deleted afterwards and
# about 100 MB in the cache. The installed tree is not relocatable: it stays where it was built.
set -euo pipefail
if [ -n "${TAMRACK_QT_WINDOWS_PREFIX:-}" ]; then
    echo "$TAMRACK_QT_WINDOWS_PREFIX"
    exit 0
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/install-deps.sh" test g++-mingw-w64-x86-64 dpkg-dev

qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"
qt_upstream="${qt_version%%+*}"
qt_upstream="${qt_upstream%%-*}"
cache="${TAMRACK_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tamrack}"

# Only what the window needs: Core, Gui, Widgets and Test; the windows and offscreen platforms
# and the Windows styles. Third-party libraries are Qt's bundled copies, so nothing but Windows'
# own DLLs is imported. Debian's source lacks the Wintab headers (src/3rdparty/wintab is removed
# for its licence), hence no tablet events. Without Direct2D, Qt 6.4 compiles no DirectWrite font
# database, which the windows platform still names when DirectWrite 3 is on: so that is off too
# (the platform's GDI font database serves).
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_direct2d=OFF
    -DFEATURE_directwrite3=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_freetype=ON
    -DFEATURE_harfbuzz=ON
)
toolchain="$here/cmake/mingw-w64-x86_64.cmake"

# The key covers Qt's version, the options and the toolchain, so a change to any of
# them builds a new tree beside the old one instead of reusing a tree built another way.
key="$(
    {
        echo "$qt_version"
        printf '%s\n' "${options[@]}"
        cat "$toolchain"
    } | sha256sum | cut -c1-12
)"
prefix="$cache/qt-$qt_upstream-windows-x64-$key"
if [ -f "$prefix/.complete" ]; then
    echo "Qt for Windows is in the cache:" >&2
    echo "$prefix"
    exit 0
fi

start=$SECONDS
work="$cache/build-qt-$key"
# A build that was stopped part way (CI stops it when it would run past its time) is resumed:
# ninja redoes only what it has not logged as done. Anything short of a finished configure
# starts again from the source.
if [ -f "$work/.configured" ]; then
    echo "Resuming the Qt for Windows build in $work" >&2
else
    rm -rf "$work" "$prefix"
    mkdir -p "$work/apt/lists/partial"
    # A private source list: the machine's own apt setup is neither read for deb-src nor changed.
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$work/apt/src.sources"
    apt_options=(
        -o Dir::Etc::sourcelist="$work/apt/src.sources"
        -o Dir::Etc::sourceparts=/nonexistent
        -o Dir::State::Lists="$work/apt/lists"
    )
    apt-get "${apt_options[@]}" update -qq
    (cd "$work" && apt-get "${apt_options[@]}" source --download-only "qt6-base=$qt_version" &&
        dpkg-source --no-check -x qt6-base_*.dsc source >/dev/null)
    # Qt 6.4's windows platform asks the dynamic OpenGL loader whether GL is software even when
    # OpenGL is off, and then fails to compile; the question only makes sense with OpenGL. (This
    # fix is not in the cache key: a change to it must come with a change to the options, or it
    # reuses old trees.)
    sed -i '/^static inline bool isSoftwareGl()$/,/^#endif/ s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
        "$work/source/src/plugins/platforms/windows/qwindowswindow.cpp"
    grep -q '^#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)$' \
        "$work/source/src/plugins/platforms/windows/qwindowswindow.cpp"

    # Qt's own toolchain file finds Qt's packages in the prefix (the project's file looks only
    # under MinGW's root); it chain-loads the project's file for the compilers.
    cmake -S "$work/source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        "${options[@]}" >"$work/configure.log" ||
        {
            tail -50 "$work/configure.log" >&2
            exit 1
        }
    touch "$work/.configured"
fi
cmake --build "$work/build" --parallel "$(nproc)"
cmake --install "$work/build" >/dev/null
# The offscreen platform looks for its fonts in <prefix>/lib/fonts on Windows: the tests' text
# needs one there.
mkdir -p "$prefix/lib/fonts"
cp /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf "$prefix/lib/fonts/"
touch "$prefix/.complete"
rm -rf "$work"
echo "Qt for Windows built in $((SECONDS - start)) s, $(du -sm "$prefix" | cut -f1) MB:" >&2
echo "$prefix"
