# Robot preview: frames and floor path of a whole song, then after one edit.
add_executable(preview_bench ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
target_include_directories(preview_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/output)
target_link_libraries(preview_bench PRIVATE preview output)
if(TARGET qm-vamp-plugins)
    add_dependencies(preview_bench qm-vamp-plugins)
endif()
