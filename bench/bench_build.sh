# Sourced by the run_*.sh scripts. bench_build FOLDER TARGET [cmake options...] builds TARGET as
# a Release build in FOLDER. A new folder is configured without the windows, the tests and the
# benchmarks; the options given (what this script's target needs) are then set on every run, so
# a folder that another of these scripts configured for its own target still builds this one.
bench_build() {
    local build=$1 target=$2
    shift 2
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMRACK_BUILD_GUI=OFF \
            -DTAMRACK_BUILD_TESTS=OFF -DTAMRACK_BUILD_BENCH=OFF "$@"
    elif [ $# -gt 0 ]; then
        cmake -S . -B "$build" "$@"
    fi
    cmake --build "$build" --target "$target"
}
