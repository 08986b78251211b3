# The clock emulator that the link and protocol tests talk to.
quorlane_gtest(test_device_emulator quorlane_device_core)
