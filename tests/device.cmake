# The clock emulator that the link and protocol tests talk to.
quorlane_gtest(test_device_emulator quorlane_device_core)
# The emulator as a program: several clocks on one line.
quorlane_gtest(test_device_program)
target_compile_definitions(test_device_program PRIVATE QUORLANE_DEVICE_PATH="$<TARGET_FILE:quorlane-device>")
add_dependencies(test_device_program quorlane-device)
