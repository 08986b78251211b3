# Send, Sync and the display format (protocol/device_commands.cpp), the
# options dialog, and the main window's device commands.
quorlane_gtest(test_device_commands quorlane_protocol)
quorlane_qtest(test_option_dlg quorlane_options quorlane_test_window_support)
quorlane_qtest(test_main_dlg_device quorlane_test_main_dlg_rig quorlane_device_core)
