# Rule evaluation and the DST table rows.
quorlane_gtest(test_dst_rule quorlane_dst)
quorlane_gtest(test_dst_table quorlane_dst)
target_compile_definitions(test_dst_rule PRIVATE QUORLANE_DOCS="${PROJECT_SOURCE_DIR}/docs")
