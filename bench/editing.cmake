# Editing: 10,000 undoable edits on a 2000-beat song with the undo limit.
add_executable(editing_bench ${CMAKE_CURRENT_LIST_DIR}/editing_bench.cpp)
target_include_directories(editing_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/timeline)
target_link_libraries(editing_bench PRIVATE editing timeline)
