add_executable(bench_link bench_link.cpp)
target_link_libraries(bench_link PRIVATE quorlane_serial quorlane_device_core benchmark::benchmark Qt6::Core)
