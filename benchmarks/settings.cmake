add_executable(bench_profile bench_profile.cpp)
target_link_libraries(bench_profile PRIVATE quorlane_settings benchmark::benchmark benchmark::benchmark_main)
