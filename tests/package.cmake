# The Debian package made from this build (not from the sanitizer build, whose
# programs are not for installing): contents, control fields, man pages, and
# that the packaged programs start.
if(NOT QUORLANE_SANITIZE AND QUORLANE_MAN_PAGES)
  add_test(NAME test_package COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_package.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(test_package PROPERTIES TIMEOUT 300)
endif()
