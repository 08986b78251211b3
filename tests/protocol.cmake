# The device messages, byte for byte.
quorlane_gtest(test_messages quorlane_protocol)
quorlane_gtest(test_link_timing quorlane_protocol)
# The README's table of the link's keys is checked against the keys' rows.
target_compile_definitions(test_link_timing PRIVATE QUORLANE_README="${PROJECT_SOURCE_DIR}/README.md")
