# Benchmarks of the QUAD stream cipher (quad/); included from bench/CMakeLists.txt.
add_executable(quad_benchmarks ${CMAKE_CURRENT_LIST_DIR}/quad_keystream.cpp)
target_link_libraries(quad_benchmarks PRIVATE mqkit_quad mqkit_measurement benchmark::benchmark)
