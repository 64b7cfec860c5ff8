# Song analysis: reading and mixing a 4-minute song, the whole load, writing ./mp3temp.wav.
add_executable(bench_analysis ${CMAKE_CURRENT_LIST_DIR}/bench_analysis.cpp)
target_link_libraries(bench_analysis PRIVATE analysis progressdialogs)
