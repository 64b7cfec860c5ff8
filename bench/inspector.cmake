# Dance inspector: reading a 4-minute dance MP3 against mpg123's own decoding.
add_executable(inspector_bench ${CMAKE_CURRENT_LIST_DIR}/inspector_bench.cpp)
target_link_libraries(inspector_bench PRIVATE output inspectorcore)
