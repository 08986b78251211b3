# The fuzz targets' corpora, replayed by every test run in a plain build (no
# clang needed to build them; only libFuzzer's header for the input splitter).
file(GLOB quorlane_clang_includes /usr/lib/llvm-*/lib/clang/*/include)
find_path(QUORLANE_FUZZED_DATA_PROVIDER fuzzer/FuzzedDataProvider.h PATHS ${quorlane_clang_includes})
if(NOT QUORLANE_FUZZED_DATA_PROVIDER)
  message(FATAL_ERROR "fuzzer/FuzzedDataProvider.h not found: run scripts/setup.sh (it installs clang)")
endif()
# The header alone: clang's include folder holds its own stddef.h and others, which g++ must not see.
file(COPY ${QUORLANE_FUZZED_DATA_PROVIDER}/fuzzer/FuzzedDataProvider.h
     DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/fuzz-include/fuzzer)

function(quorlane_fuzz_replay target)
  add_executable(${target}_replay ${PROJECT_SOURCE_DIR}/fuzz/${target}.cpp ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_include_directories(${target}_replay SYSTEM PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fuzz-include)
  target_link_libraries(${target}_replay PRIVATE ${ARGN})
  add_test(NAME ${target}_replay COMMAND ${target}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
  set_tests_properties(${target}_replay PROPERTIES TIMEOUT 300)
endfunction()

quorlane_fuzz_replay(fuzz_settings quorlane_settings)
quorlane_fuzz_replay(fuzz_record quorlane_settings quorlane_dst quorlane_protocol)
quorlane_fuzz_replay(fuzz_ack quorlane_serial quorlane_settings)
quorlane_fuzz_replay(fuzz_tzif quorlane_zone)
quorlane_fuzz_replay(fuzz_telnet quorlane_serial)
