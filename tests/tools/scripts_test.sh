#!/usr/bin/env bash
# Runs tools/run.sh, tools/test.sh, tools/install-deps.sh and tools/check.sh in a scratch copy, with cmake, ctest,
# apt-get and dpkg-query replaced by stand-ins that log their calls. The cmake stand-in keeps a
# cache per build folder as cmake does (an option given once stays until given again), and the
# ctest stand-in finds tests only where the cache has them on, so a script that leans on what an
# earlier configure left behind shows here.
# Usage: scripts_test.sh SOURCE-DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL [$case_name] $*"
    failures=$((failures + 1))
}

# A fresh copy of the scripts and fresh stand-ins for each case.
setup() {
    case_name=$1
    repo=$scratch/$case_name/repo
    bin=$scratch/$case_name/bin
    log=$scratch/$case_name/log
    mkdir -p "$repo/tools" "$repo/bench" "$bin"
    : >"$log"
    cp "$source_dir"/tools/{run.sh,test.sh,install-deps.sh} "$repo/tools/"
    printf '#!/bin/sh\necho "bench" >>"%s"\n' "$log" >"$repo/bench/run_engine_bench.sh"
    cat >"$bin/cmake" <<STUB
#!/usr/bin/env bash
echo "cmake \$*" >>"$log"
if [ "\$1" = --build ]; then
    mkdir -p "\$2/main_window"
    printf '#!/bin/sh\necho "tamrack started" >>"$log"\n' >"\$2/main_window/tamrack"
    chmod +x "\$2/main_window/tamrack"
    exit 0
fi
build=""
options=()
while [ \$# -gt 0 ]; do
    case "\$1" in
    -B) build=\$2; shift ;;
    -D*) options+=("\${1#-D}") ;;
    esac
    shift
done
mkdir -p "\$build"
touch "\$build/CMakeCache.txt"
for option in "\${options[@]}"; do
    grep -v "^\${option%%=*}=" "\$build/CMakeCache.txt" >"\$build/cache.new"
    echo "\$option" >>"\$build/cache.new"
    mv "\$build/cache.new" "\$build/CMakeCache.txt"
done
STUB
    cat >"$bin/ctest" <<STUB
#!/usr/bin/env bash
echo "ctest \$*" >>"$log"
build=""
no_tests_error=0
while [ \$# -gt 0 ]; do
    case "\$1" in
    --test-dir) build=\$2; shift ;;
    --no-tests=error) no_tests_error=1 ;;
    esac
    shift
done
if grep -qx 'TAMRACK_BUILD_TESTS=ON' "\$build/CMakeCache.txt" 2>/dev/null; then
    echo "tests ran in \$build" >>"$log"
    exit 0
fi
echo "No tests were found!!!"
[ \$no_tests_error -eq 0 ] || exit 8
STUB
    # shellcheck disable=SC2016 # expanded by the stand-in
    printf '#!/bin/sh\n[ -n "$FAKE_INSTALLED" ] && echo "install ok installed"\n' >"$bin/dpkg-query"
    printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$log" >"$bin/apt-get"
    chmod +x "$bin"/* "$repo/bench/run_engine_bench.sh"
}

# The value that build folder $1's cache holds for option $2.
cached() {
    sed -n "s/^$2=//p" "$repo/$1/CMakeCache.txt" 2>/dev/null
}

# Runs a script of the scratch copy with the stand-ins first on PATH and a display that the
# run script cannot probe, so it goes on to start the (stand-in) program.
script() {
    (cd "$repo" && PATH="$bin:$PATH" FAKE_INSTALLED=1 DISPLAY=${DISPLAY_FOR_TEST-stand-in} "$@") \
        >>"$scratch/$case_name/out" 2>&1
}

# In the README's order and back again: each script gets the build it needs, whatever ran
# before it; a test run that finds no test fails.
for order in "run test run" "test run test" "run run test"; do
    setup "order-${order// /-}"
    for step in $order; do
        script "tools/$step.sh" || fail "tools/$step.sh failed: $(tail -n 3 "$scratch/$case_name/out")"
    done
    [ "$(grep -c '^tests ran in build-test$' "$log")" = "$(grep -o test <<<"$order" | wc -l)" ] ||
        fail "tools/test.sh did not run the tests each time: $(cat "$log")"
    [ "$(grep -c '^tamrack started$' "$log")" = "$(grep -o run <<<"$order" | wc -l)" ] ||
        fail "tools/run.sh did not start the program each time"
    grep '^ctest ' "$log" | grep -qv -- '--no-tests=error' && fail "ctest runs without --no-tests=error"
    # Benchmarks are built with the tests but measured by hand: a test run that times them
    # would take minutes and prove nothing.
    grep -q '^bench$' "$log" && fail "tools/test.sh ran the engine benchmark"
done

# A folder configured by hand or by another script before: every option is set again. Rows:
# script, its build folder argument, the folder, and the values its cache must hold afterwards.
while read -r name step argument folder expected; do
    setup "$name"
    mkdir -p "$repo/$folder"
    printf '%s\n' TAMRACK_BUILD_GUI=OFF TAMRACK_BUILD_TESTS=OFF TAMRACK_BUILD_BENCH=OFF \
        TAMRACK_SANITIZE=ON TAMRACK_WERROR=OFF CMAKE_BUILD_TYPE=Debug >"$repo/$folder/CMakeCache.txt"
    arguments=()
    [ "$argument" = - ] || arguments=("$argument")
    script "tools/$step.sh" "${arguments[@]}" || fail "tools/$step.sh failed"
    for pair in ${expected//,/ }; do
        [ "$(cached "$folder" "${pair%%=*}")" = "${pair#*=}" ] ||
            fail "$folder: ${pair%%=*} is '$(cached "$folder" "${pair%%=*}")', not '${pair#*=}'"
    done
done <<'ROWS'
run-over-a-gui-less-sanitized-build run - build TAMRACK_BUILD_GUI=ON,TAMRACK_SANITIZE=OFF,CMAKE_BUILD_TYPE=Release
test-in-build-over-a-test-less-build test build build TAMRACK_BUILD_TESTS=ON,TAMRACK_BUILD_GUI=ON,TAMRACK_SANITIZE=OFF,TAMRACK_WERROR=ON
test-over-a-bench-less-build test - build-test TAMRACK_BUILD_BENCH=ON,TAMRACK_BUILD_TESTS=ON
ROWS

# No display at all: said plainly, before anything is installed or built, and not a success.
setup no-display
DISPLAY_FOR_TEST="" script env -u WAYLAND_DISPLAY tools/run.sh && fail "tools/run.sh succeeded"
grep -q 'needs a graphical session' "$scratch/$case_name/out" || fail "no plain message"
[ -s "$log" ] && fail "installed, built or started without a display: $(cat "$log")"

# A display that nothing answers: said plainly instead of letting Qt abort.
setup dead-display
DISPLAY_FOR_TEST=":$((RANDOM % 1000 + 3000))" script tools/run.sh && fail "tools/run.sh succeeded"
grep -q 'No X server answers' "$scratch/$case_name/out" || fail "no plain message"
grep -q 'tamrack started' "$log" && fail "the program was started"

# Neither root nor sudo: the apt-get command line to run as root, nothing run. Rows: the set,
# a package it must name, a package it must not name (- for none).
while read -r set wanted unwanted; do
    setup "no-root-no-sudo-$set"
    # Only what the script needs on PATH, so a sudo installed on this machine stays out of reach.
    for tool in bash env grep; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
    printf '#!/bin/sh\necho 1000\n' >"$bin/id"
    chmod +x "$bin/id"
    status=0
    (cd "$repo" && PATH="$bin" tools/install-deps.sh "$set") >"$scratch/$case_name/out" 2>&1 ||
        status=$?
    out=$(cat "$scratch/$case_name/out")
    [ $status -ne 0 ] || fail "succeeded without installing"
    grep -q "apt-get install .*$wanted" <<<"$out" || fail "no apt-get line naming $wanted: $out"
    [ "$unwanted" != - ] && grep -q "$unwanted" <<<"$out" && fail "names $unwanted"
    grep -q 'command not found' <<<"$out" && fail "$out"
    [ -s "$log" ] && fail "ran $(cat "$log")"
done <<'ROWS'
run qt6-base-dev libgtest-dev
test clang-format-14 -
ROWS

# The format check without its clang-format: a failure, not a pass.
setup format-check-without-clang-format
cp "$source_dir/tools/check.sh" "$repo/tools/"
for tool in bash env dirname; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
(cd "$repo" && PATH="$bin" tools/check.sh) >"$scratch/$case_name/out" 2>&1 &&
    fail "passed: $(cat "$scratch/$case_name/out")"
grep -q 'clang-format-14' "$scratch/$case_name/out" || fail "does not name clang-format-14"

[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures != 0))
