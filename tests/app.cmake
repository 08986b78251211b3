# The main window, its Display list, the sync timer and the recent-files list.
quorlane_gtest(test_display_list quorlane_settings)
quorlane_qtest(test_sync_timer quorlane_app)
quorlane_gtest(test_recent_files quorlane_app)
quorlane_qtest(test_main_dlg quorlane_test_main_dlg_rig)
quorlane_qtest(test_main_dlg_shared_file quorlane_test_main_dlg_rig)
quorlane_qtest(test_preview_panel quorlane_test_main_dlg_rig)
quorlane_qtest(test_main_dlg_history quorlane_test_main_dlg_rig)
quorlane_qtest(test_main_dlg_settings quorlane_test_main_dlg_rig)
quorlane_qtest(test_main_dlg_open quorlane_test_main_dlg_rig)

# The window program's help needs no display: it is what the man page is made from.
add_test(NAME quorlane_help_without_display
         COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                 $<TARGET_FILE:quorlane> --help)
set_tests_properties(quorlane_help_without_display PROPERTIES
  PASS_REGULAR_EXPRESSION "^Usage: quorlane \\[--settings FILE\\].*\nSettings file in use: [^\n]+\n$")

# The window for every operator: keyboard alone, a screen reader, a small screen, another language.
quorlane_qtest(test_window_accessibility quorlane_test_main_dlg_rig)
quorlane_qtest(test_window_keyboard quorlane_test_main_dlg_rig)
quorlane_qtest(test_window_small_screen quorlane_test_main_dlg_rig)
quorlane_qtest(test_window_locale quorlane_test_main_dlg_rig)
# The same small screens laid out at QT_SCALE_FACTOR=2.
add_test(NAME test_window_small_screen_scale2 COMMAND test_window_small_screen)
set_tests_properties(test_window_small_screen_scale2 PROPERTIES TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu;QT_SCALE_FACTOR=2")
quorlane_test_history(test_window_small_screen_scale2)

# The same names read over AT-SPI, as a screen reader reads them, from the program itself.
add_test(NAME quorlane_window_atspi
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/atspi/test_window_atspi.sh $<TARGET_FILE:quorlane>
                 ${CMAKE_CURRENT_SOURCE_DIR}/atspi/walk_window.py)
set_tests_properties(quorlane_window_atspi PROPERTIES TIMEOUT 120)
