# Fails on a test name that `ctest -R` cannot rely on: one that carries GoogleTest's dump of a
# table row ("# GetParam() = 72-byte object <57-78 ...>", different in every build), one with
# other characters than letters, digits and _ . / -, or one ending in a row's number, which says
# nothing of the row and moves when a row is added above it.
# Usage: cmake -DCTEST=ctest -DBUILD_DIR=build -P test_names.cmake
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} --show-only
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
set(bad)
foreach(line IN LISTS lines)
    if(line MATCHES "^ *Test +#[0-9]+: (.*)$")
        set(name "${CMAKE_MATCH_1}")
        math(EXPR count "${count} + 1")
        if(NOT name MATCHES "^[A-Za-z0-9_./-]+$" OR name MATCHES "/[0-9]+$")
            string(APPEND bad "\n  ${name}")
        endif()
    endif()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "no tests listed in ${BUILD_DIR}")
endif()
if(bad)
    message(FATAL_ERROR "Test names that ctest -R cannot rely on (give each table row a name "
                        "with a name generator, and register the program with "
                        "tamrack_discover_tests):${bad}")
endif()
message(STATUS "${count} test names, each usable with ctest -R")
