# The serial link: the port control, the acknowledged transmit on a virtual
# clock, the progress window, and the real port over a pseudo-terminal.
quorlane_gtest(test_send_with_ack quorlane_serial)
quorlane_gtest(test_ms_comm quorlane_serial)
quorlane_qtest(test_progress_dlg quorlane_progress)
quorlane_gtest(test_waiter quorlane_serial)
quorlane_gtest(test_serial_pty quorlane_serial quorlane_device_core)
set_tests_properties(test_serial_pty PROPERTIES TIMEOUT 60)
quorlane_gtest(test_port_list quorlane_serial)
