#!/usr/bin/env bash
# Configures the project in scratch folders as a machine without some of the packages would see
# it (CMAKE_DISABLE_FIND_PACKAGE_<name> hides an installed package from CMake): with only what
# running the program needs, the configure succeeds, leaves the tests and benchmarks out and
# says which packages are missing; asked for them with ON, it fails and names the package.
# Usage: configure_test.sh SOURCE-DIR CMAKE CTEST GENERATOR
set -uo pipefail
source_dir=$1
cmake=$2
ctest=$3
generator=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL [$name] $*"
    failures=$((failures + 1))
}

no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
no_json=-DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
no_benchmark=-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

# Rows: name | options | expected status (ok or fails) | texts the output must hold, split by ;
# | whether the tests, and the benchmarks, are then in the build (yes, no or - when it failed).
while IFS='|' read -r name options expected texts tests_built bench_built; do
    build=$scratch/$name
    read -ra option_list <<<"$options"
    status=ok
    "$cmake" -S "$source_dir" -B "$build" -G "$generator" "${option_list[@]}" \
        >"$scratch/$name.out" 2>&1 || status=fails
    out=$(cat "$scratch/$name.out")
    [ "$status" = "$expected" ] || fail "the configure $status: $(tail -n 15 <<<"$out")"
    IFS=';' read -ra text_list <<<"$texts"
    for text in "${text_list[@]}"; do
        grep -qF -- "$text" <<<"$out" || fail "the output does not say '$text': $(tail -n 15 <<<"$out")"
    done
    if [ "$status" = ok ]; then
        tests=$("$ctest" --test-dir "$build" --show-only 2>/dev/null | sed -n 's/^Total Tests: //p')
        case "$tests_built:${tests:-0}" in
        yes:0) fail "no tests in the build" ;;
        no:0 | yes:*) ;;
        no:*) fail "$tests tests in the build" ;;
        esac
        benchmark=no
        "$cmake" --build "$build" --target help 2>/dev/null | grep -q engine_bench && benchmark=yes
        [ "$benchmark" = "$bench_built" ] || fail "a benchmark in the build: $benchmark"
    fi
    rm -rf "$build"
done <<ROWS
only_the_run_packages|$no_gtest $no_json $no_benchmark|ok|the tests are left out: GoogleTest (libgtest-dev libgmock-dev), nlohmann_json (nlohmann-json3-dev) not found;the benchmarks are left out: Google Benchmark (libbenchmark-dev) not found|no|no
only_the_json_parser_missing|-DTAMRACK_BUILD_GUI=OFF $no_json|ok|the tests are left out: nlohmann_json (nlohmann-json3-dev) not found;the benchmarks are built|no|yes
every_package_found|-DTAMRACK_BUILD_GUI=OFF|ok|the tests are built;the benchmarks are built|yes|yes
tests_required_without_googletest|-DTAMRACK_BUILD_GUI=OFF -DTAMRACK_BUILD_TESTS=ON $no_gtest|fails|TAMRACK_BUILD_TESTS is ON;GoogleTest (libgtest-dev libgmock-dev)|-|-
benchmarks_required_without_google_benchmark|-DTAMRACK_BUILD_GUI=OFF -DTAMRACK_BUILD_BENCH=ON $no_benchmark|fails|TAMRACK_BUILD_BENCH is ON;Google Benchmark (libbenchmark-dev)|-|-
ROWS

[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures != 0))
