# Beat grid: grid commands with their remapped primitives and repaint, and the waveform summary.
add_executable(beatgrid_bench ${CMAKE_CURRENT_LIST_DIR}/beatgrid_bench.cpp)
target_include_directories(beatgrid_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/timeline)
target_link_libraries(beatgrid_bench PRIVATE app)
