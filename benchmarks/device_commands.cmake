add_executable(bench_send bench_send.cpp)
target_link_libraries(bench_send PRIVATE quorlane_protocol quorlane_device_core benchmark::benchmark Qt6::Core)
