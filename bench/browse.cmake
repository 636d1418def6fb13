# The browse dialog's lists on a folder of 100,000 files: reading it and refiltering it at a
# keystroke. Run build/bench/browse_bench; it makes the folder in a temporary place first.
# Only in a build with the windows.
if(TARGET tamrack_browse_dialog)
    add_executable(browse_bench ${CMAKE_CURRENT_LIST_DIR}/browse_bench.cpp)
    target_link_libraries(browse_bench PRIVATE tamrack_browse_dialog tamrack_warnings
                                               benchmark::benchmark)
endif()
