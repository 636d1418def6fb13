# The tests and the benchmarks need packages that building and running the programs do not
# (GoogleTest, nlohmann_json, Google Benchmark). Each part is ON (its packages must be found: a
# missing one stops the configure, as tools/test.sh and CI want), OFF, or AUTO (built when its
# packages are found, else left out with a line saying which and why).

# Sets ${part_var} in the caller to ON or OFF. The part's packages were looked up quietly before;
# `missing` lists the ones that were not found, as "what (Debian package)".
function(tamrack_decide_part part_var what missing)
    set(choice "${${part_var}}")
    string(TOUPPER "${choice}" choice_upper)
    if(choice_upper STREQUAL "AUTO")
        if(missing)
            list(JOIN missing ", " missing_text)
            message(NOTICE "Tamrack: ${what} are left out: ${missing_text} not found. Install them "
                           "(tools/install-deps.sh test) to build them; -D${part_var}=ON makes "
                           "their absence an error.")
            set(${part_var} OFF PARENT_SCOPE)
        else()
            message(STATUS "Tamrack: ${what} are built (-D${part_var}=OFF leaves them out)")
            set(${part_var} ON PARENT_SCOPE)
        endif()
    elseif(choice)
        if(missing)
            list(JOIN missing ", " missing_text)
            message(FATAL_ERROR "${part_var} is ON, but ${what} need what was not found: "
                                "${missing_text}. Install it (tools/install-deps.sh test), or "
                                "configure with -D${part_var}=AUTO to leave them out.")
        endif()
        message(STATUS "Tamrack: ${what} are built")
        set(${part_var} ON PARENT_SCOPE)
    else()
        message(STATUS "Tamrack: ${what} are left out (${part_var}=${choice})")
        set(${part_var} OFF PARENT_SCOPE)
    endif()
endfunction()

# Whether part `part_var` is to be looked for at all (not OFF).
function(tamrack_part_wanted part_var out_var)
    string(TOUPPER "${${part_var}}" choice_upper)
    if(choice_upper STREQUAL "AUTO" OR ${part_var})
        set(${out_var} ON PARENT_SCOPE)
    else()
        set(${out_var} OFF PARENT_SCOPE)
    endif()
endfunction()

tamrack_part_wanted(TAMRACK_BUILD_TESTS tests_wanted)
set(tests_missing)
if(tests_wanted)
    if(CMAKE_CROSSCOMPILING)
        # No GoogleTest library exists for the target system: tests/ builds Debian's sources
        # (package googletest) with the same compiler, and runs the programs under an emulator
        # (Wine, found by the toolchain file), also to list their tests while building.
        set(TAMRACK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build")
        if(NOT EXISTS "${TAMRACK_GTEST_SOURCE_DIR}/CMakeLists.txt")
            list(APPEND tests_missing "GoogleTest's sources in ${TAMRACK_GTEST_SOURCE_DIR} (googletest)")
        endif()
        if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
            list(APPEND tests_missing "a program that runs the tests (wine)")
        endif()
    else()
        find_package(GTest QUIET)
        if(NOT GTest_FOUND)
            list(APPEND tests_missing "GoogleTest (libgtest-dev libgmock-dev)")
        endif()
        # The JSON output is read back by a real parser in the tests of tamrack-scan; the parser
        # is a package for this system, not for a cross build, so only native tests use it.
        find_package(nlohmann_json 3 QUIET)
        if(NOT nlohmann_json_FOUND)
            list(APPEND tests_missing "nlohmann_json (nlohmann-json3-dev)")
        endif()
    endif()
endif()
tamrack_decide_part(TAMRACK_BUILD_TESTS "the tests" "${tests_missing}")

tamrack_part_wanted(TAMRACK_BUILD_BENCH bench_wanted)
set(bench_missing)
if(bench_wanted)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        if(CMAKE_CROSSCOMPILING)
            list(APPEND bench_missing "Google Benchmark for the target system (Debian has none)")
        else()
            list(APPEND bench_missing "Google Benchmark (libbenchmark-dev)")
        endif()
    endif()
endif()
tamrack_decide_part(TAMRACK_BUILD_BENCH "the benchmarks" "${bench_missing}")
