# Song loading through the real window: file dialog, player, mpg123, song buffer and tracker.
if(TARGET app AND TARGET qm-vamp-plugins)
    add_executable(songload_bench ${CMAKE_CURRENT_LIST_DIR}/songload_bench.cpp)
    target_include_directories(songload_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/app)
    target_link_libraries(songload_bench PRIVATE app Qt5::Test PkgConfig::VAMPHOST)
    add_dependencies(songload_bench qm-vamp-plugins)
endif()
