# Serial ports on a network serial server: port names, the Telnet and
# COM-PORT-OPTION codec, the network port against scripted servers, and the
# port and the command line through a real ser2net to the emulator.
quorlane_gtest(test_port_name quorlane_serial)
quorlane_gtest(test_telnet quorlane_serial)
quorlane_gtest(test_network_port quorlane_serial)
set_tests_properties(test_network_port PROPERTIES TIMEOUT 120)
quorlane_gtest(test_network_ser2net quorlane_serial quorlane_device_core)
set_tests_properties(test_network_ser2net PROPERTIES TIMEOUT 120)
quorlane_gtest(test_cli_network quorlane_cli_core quorlane_device_core)
target_compile_definitions(test_cli_network PRIVATE QUORLANE_CLI_PATH="$<TARGET_FILE:quorlane-cli>")
add_dependencies(test_cli_network quorlane-cli)
set_tests_properties(test_cli_network PROPERTIES TIMEOUT 120)
