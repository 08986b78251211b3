add_executable(bench_network bench_network.cpp)
target_link_libraries(bench_network PRIVATE quorlane_protocol quorlane_serial quorlane_device_core Qt6::Core)
# The ser2net rig the tests use.
target_include_directories(bench_network PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
