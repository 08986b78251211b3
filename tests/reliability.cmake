# Reliability: a writer killed mid-run, device faults end to end, and settings
# files written badly by hand.
quorlane_gtest(test_crash_consistency quorlane_settings)

quorlane_gtest(test_device_faults quorlane_cli_core quorlane_device_core)

quorlane_gtest(test_bad_settings quorlane_cli_core quorlane_settings)

quorlane_qtest(test_bad_settings_window quorlane_test_main_dlg_rig)
