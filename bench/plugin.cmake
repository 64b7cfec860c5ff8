# Beat tracker benchmark: accuracy and speed of the qm-tempotracker plugin against aubio and
# essentia.js on a rendered MIDI song set (regenerated under bench-data/ when absent).
add_executable(plugin_bench ${CMAKE_CURRENT_LIST_DIR}/plugin_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BenchFiles.cpp)
target_link_libraries(plugin_bench PRIVATE PkgConfig::VAMPHOST)
target_compile_definitions(plugin_bench PRIVATE
    ZUMBO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZUMBO_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
set_target_properties(plugin_bench PROPERTIES AUTOMOC OFF)
# The bench replaces the global operator new/delete with counting versions over malloc/free.
target_compile_options(plugin_bench PRIVATE -Wno-mismatched-new-delete)
if(TARGET qm-vamp-plugins)
    add_dependencies(plugin_bench qm-vamp-plugins)
endif()

# A joint model of tempo, phase, bars and meter trained on the benchmark's songs, an
# experiment beside the plugin's tracker; plugin_bench --beats scores what it writes.
find_package(Threads REQUIRED)
set(ZUMBO_PLUGIN_DIR ${CMAKE_SOURCE_DIR}/plugin)
add_executable(plugin_joint ${CMAKE_CURRENT_LIST_DIR}/plugin_joint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BenchFiles.cpp
    ${ZUMBO_PLUGIN_DIR}/OnsetDetector.cpp ${ZUMBO_PLUGIN_DIR}/RealFft.cpp
    ${ZUMBO_PLUGIN_DIR}/BeatTracker.cpp ${ZUMBO_PLUGIN_DIR}/BarTracker.cpp
    ${ZUMBO_PLUGIN_DIR}/MetricalLevel.cpp)
target_include_directories(plugin_joint PRIVATE ${ZUMBO_PLUGIN_DIR})
target_compile_definitions(plugin_joint PRIVATE ZUMBO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(plugin_joint PRIVATE Threads::Threads)
set_target_properties(plugin_joint PROPERTIES AUTOMOC OFF)
