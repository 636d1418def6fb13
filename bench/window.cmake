# The main window's speed and scale against its targets: a Search over 1 GiB against reading and
# scanning the file, ten million hits in the list, a 5 GiB sparse file. A plain Qt program that
# prints a table; bench/run_window_bench.sh builds and runs it.
if(TARGET tamrack_main_window)
    add_executable(window_bench
        ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/window_bench.h
        ${CMAKE_CURRENT_LIST_DIR}/window_figures.cpp)
    target_link_libraries(window_bench PRIVATE tamrack_main_window tamrack_warnings)
    set_target_properties(window_bench PROPERTIES AUTOMOC OFF)
endif()
