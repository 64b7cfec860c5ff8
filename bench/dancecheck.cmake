# Dance inspector: reading a 4-minute dance MP3 against mpg123's own decoding.
add_executable(dancecheck_bench ${CMAKE_CURRENT_LIST_DIR}/dancecheck_bench.cpp)
target_link_libraries(dancecheck_bench PRIVATE output timeline dancecheck)
