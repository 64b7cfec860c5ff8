# Dance-file generation: encoding walk, stereo WAV, lame, whole generate.
add_executable(output_bench ${CMAKE_CURRENT_LIST_DIR}/output_bench.cpp)
target_include_directories(output_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/output)
target_link_libraries(output_bench PRIVATE output timeline progressdialogs)
if(TARGET qm-vamp-plugins)
    add_dependencies(output_bench qm-vamp-plugins)
endif()
