# The engine's speed against memchr; bench/run_engine_bench.sh runs it and prints the targets.
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(engine_bench PRIVATE tamrack_search tamrack_warnings benchmark::benchmark)
set_target_properties(engine_bench PROPERTIES AUTOMOC OFF)
