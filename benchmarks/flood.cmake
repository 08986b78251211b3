# Sync under a flooding network serial server, through the real program.
add_executable(bench_flood bench_flood.cpp)
target_include_directories(bench_flood PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_flood PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(bench_flood quorlane-cli)
find_package(Threads REQUIRED)
target_link_libraries(bench_flood PRIVATE Threads::Threads)
