# City editor, per-year editor, and the Add, Edit, Delete and double-click commands.
quorlane_qtest(test_city_dlg quorlane_cityedit)
quorlane_qtest(test_year_dst_dlg quorlane_cityedit quorlane_test_window_support)
quorlane_qtest(test_city_commands quorlane_test_main_dlg_rig)
