add_executable(bench_cli bench_cli.cpp)
target_link_libraries(bench_cli PRIVATE benchmark::benchmark)
target_compile_definitions(bench_cli PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(bench_cli quorlane-cli)
