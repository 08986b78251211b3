# The main window, its Display list and the sync timer.
quorlane_gtest(test_display_list quorlane_settings)
quorlane_qtest(test_sync_timer quorlane_app)
quorlane_qtest(test_main_dlg quorlane_test_main_dlg_rig)
quorlane_qtest(test_main_dlg_shared_file quorlane_test_main_dlg_rig)
quorlane_qtest(test_preview_panel quorlane_test_main_dlg_rig)
quorlane_qtest(test_main_dlg_history quorlane_test_main_dlg_rig)
quorlane_qtest(test_main_dlg_settings quorlane_test_main_dlg_rig)

# The window program's help needs no display: it is what the man page is made from.
add_test(NAME quorlane_help_without_display
         COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                 $<TARGET_FILE:quorlane> --help)
set_tests_properties(quorlane_help_without_display PROPERTIES
  PASS_REGULAR_EXPRESSION "^Usage: quorlane \\[--settings FILE\\].*\nSettings file in use: [^\n]+\n$")
