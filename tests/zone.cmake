quorlane_gtest(test_tzif quorlane_zone)
quorlane_gtest(test_tz_database quorlane_zone)
quorlane_gtest(test_zone_analysis quorlane_zone)
quorlane_gtest(test_zone_names quorlane_zone)
quorlane_gtest(test_zone_city quorlane_zone)
quorlane_gtest(test_clock_preview quorlane_zone quorlane_protocol)
quorlane_gtest(test_zone_cli quorlane_cli_core quorlane_zone)
quorlane_qtest(test_zone_picker_dlg quorlane_zone_widgets)
quorlane_qtest(test_city_dlg_zone quorlane_cityedit)
quorlane_qtest(test_main_dlg_zone quorlane_app)

# Every zone of the database as a city, against the database (a tool, not a test).
add_executable(zone_survey zone_survey_main.cpp)
target_link_libraries(zone_survey PRIVATE quorlane_zone)
