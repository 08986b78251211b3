# Our reader and writer held against the Windows profile functions: a small
# Windows program built with mingw-w64, run under Wine (both installed by
# scripts/setup.sh). Label "wine": ctest -L wine runs it alone.
find_program(QUORLANE_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(QUORLANE_WINE wine)
set(profile_peer "")
if(QUORLANE_MINGW_CXX AND QUORLANE_WINE)
  set(profile_peer ${CMAKE_CURRENT_BINARY_DIR}/profile_peer.exe)
  add_custom_command(OUTPUT ${profile_peer}
    COMMAND ${QUORLANE_MINGW_CXX} -std=c++17 -O1 -static -o ${profile_peer} ${CMAKE_CURRENT_SOURCE_DIR}/wine/profile_peer.cpp
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wine/profile_peer.cpp
    COMMENT "Building the profile API peer with mingw-w64")
  add_custom_target(profile_peer ALL DEPENDS ${profile_peer})
else()
  message(WARNING "Wine or mingw-w64 is missing (scripts/setup.sh installs them): test_wine_profile will fail")
endif()
quorlane_gtest(test_wine_profile quorlane_settings)
target_compile_definitions(test_wine_profile PRIVATE QUORLANE_PROFILE_PEER="${profile_peer}"
                           QUORLANE_WINE="$<$<BOOL:${QUORLANE_WINE}>:${QUORLANE_WINE}>")
if(TARGET profile_peer)
  add_dependencies(test_wine_profile profile_peer)
endif()
# A fresh Wine prefix takes a while to make on a loaded machine.
set_tests_properties(test_wine_profile PROPERTIES LABELS wine TIMEOUT 900)
