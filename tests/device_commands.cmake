# Send, Sync and the display format (protocol/device_commands.cpp), the
# options dialog, and the main window's device commands.
quorlane_gtest(test_device_commands quorlane_protocol)
quorlane_qtest(test_option_dlg quorlane_options)
quorlane_qtest(test_main_dlg_device quorlane_app quorlane_device_core)
