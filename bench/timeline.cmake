# Timeline: building both tracks for a long song, painting, drops, saving and loading sections.
add_executable(timeline_bench ${CMAKE_CURRENT_LIST_DIR}/timeline_bench.cpp)
target_include_directories(timeline_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/timeline)
target_link_libraries(timeline_bench PRIVATE timeline)
