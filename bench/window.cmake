# The main window's speed and scale against its targets: a Search over 2 GiB against
# tamrack-scan on the same file, ten million hits in the list, a 6 GiB sparse file. A plain Qt program that
# prints a table; bench/run_window_bench.sh builds and runs it.
if(TARGET tamrack_main_window)
    add_executable(window_bench
        ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/window_bench.h
        ${CMAKE_CURRENT_LIST_DIR}/window_figures.cpp)
    target_link_libraries(window_bench PRIVATE tamrack_main_window tamrack_warnings)
    # The window's search is measured against the command-line scanner on the same file.
    target_compile_definitions(window_bench PRIVATE
        TAMRACK_SCAN_PROGRAM="$<TARGET_FILE:tamrack-scan>")
    add_dependencies(window_bench tamrack-scan)
    set_target_properties(window_bench PROPERTIES AUTOMOC OFF)
endif()
