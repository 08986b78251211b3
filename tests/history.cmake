# The history of device commands (history/) and the clock's load state from it.
quorlane_gtest(test_history quorlane_history)
quorlane_gtest(test_load_state quorlane_protocol)
