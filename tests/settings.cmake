# Settings file access, comma list, city record and clock.
quorlane_gtest(test_profile quorlane_settings)
quorlane_gtest(test_comma_list quorlane_settings)
quorlane_gtest(test_city_record quorlane_settings)
quorlane_gtest(test_city_list quorlane_settings)
quorlane_gtest(test_clock quorlane_settings)
quorlane_gtest(test_settings_location quorlane_settings_location)
