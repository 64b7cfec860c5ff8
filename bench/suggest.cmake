# Suggest a Dance: analysis and suggestion of a 4- and a 10-minute song.
add_executable(suggest_bench ${CMAKE_CURRENT_LIST_DIR}/suggest_bench.cpp)
target_include_directories(suggest_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/suggest)
target_link_libraries(suggest_bench PRIVATE suggest)
