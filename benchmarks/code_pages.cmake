# How files from Windows machines are read: the corpus of place names, the
# ICU comes with quorlane_settings.
# program that makes it, and the benchmark that reads it.
add_executable(make_corpus code_pages/make_corpus.cpp)
target_link_libraries(make_corpus PRIVATE quorlane_settings Qt6::Core)

add_executable(bench_code_pages code_pages/bench_code_pages.cpp)
target_link_libraries(bench_code_pages PRIVATE quorlane_settings)
target_compile_definitions(bench_code_pages PRIVATE
  QUORLANE_CODE_PAGE_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/code_pages/corpus.tsv")
# Measured beside ICU's detector when Debian's uchardet is there.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(UCHARDET IMPORTED_TARGET uchardet)
endif()
if(UCHARDET_FOUND)
  target_link_libraries(bench_code_pages PRIVATE PkgConfig::UCHARDET)
  target_compile_definitions(bench_code_pages PRIVATE QUORLANE_WITH_UCHARDET)
endif()

# Trains the code page model (settings/code_page_model.inc) from ICU's data;
# built from the word rules alone, since the settings library holds the model.
find_package(ICU REQUIRED COMPONENTS uc i18n)
add_executable(train_model code_pages/train_model.cpp ${PROJECT_SOURCE_DIR}/settings/code_page_words.cpp)
target_include_directories(train_model PRIVATE ${PROJECT_SOURCE_DIR}/settings)
target_link_libraries(train_model PRIVATE ICU::uc ICU::i18n)
