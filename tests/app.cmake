# The main window, its Display list and the sync timer.
quorlane_gtest(test_display_list quorlane_settings)
quorlane_qtest(test_sync_timer quorlane_app)
quorlane_qtest(test_main_dlg quorlane_app)
quorlane_qtest(test_main_dlg_shared_file quorlane_app)
target_compile_definitions(test_main_dlg_shared_file PRIVATE QUORLANE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
quorlane_qtest(test_preview_panel quorlane_app)
