quorlane_gtest(test_cli quorlane_cli_core quorlane_device_core)
target_compile_definitions(test_cli PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_cli quorlane-cli)
quorlane_gtest(test_cli_time quorlane_cli_core)

quorlane_gtest(test_cli_encodings quorlane_cli_core)
target_compile_definitions(test_cli_encodings PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_cli_encodings quorlane-cli)

quorlane_gtest(test_cli_settings quorlane_cli_core)
target_compile_definitions(test_cli_settings PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_cli_settings quorlane-cli)

quorlane_gtest(test_cli_ports quorlane_cli_core quorlane_device_core)
target_compile_definitions(test_cli_ports PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_cli_ports quorlane-cli)

quorlane_gtest(test_cli_table quorlane_cli_core)
quorlane_gtest(test_line_stream quorlane_cli_core)

# Several clocks: the real program against emulated clocks on pseudo-terminals.
quorlane_gtest(test_cli_clocks quorlane_cli_core quorlane_device_core)
target_compile_definitions(test_cli_clocks PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_cli_clocks quorlane-cli)

# upkeep, history and the journal's priorities, in-process.
quorlane_gtest(test_cli_upkeep quorlane_cli_core)

# upkeep as a timer runs it: the real program, the emulator on a pty, a
# time-zone database made with zic; two programs writing the history at once.
quorlane_gtest(test_upkeep_programs quorlane_cli_core quorlane_device_core)
target_compile_definitions(test_upkeep_programs PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_upkeep_programs quorlane-cli)

# status as monitoring reads it, in-process; the Prometheus report through promtool.
quorlane_gtest(test_cli_status quorlane_cli_core)
# status against the clock emulator, as monitoring runs the real program.
quorlane_gtest(test_status_programs quorlane_cli_core quorlane_device_core)
target_compile_definitions(test_status_programs PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_status_programs quorlane-cli)
