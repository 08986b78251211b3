# The device messages, byte for byte.
quorlane_gtest(test_messages quorlane_protocol)
quorlane_gtest(test_link_timing quorlane_protocol)
