# The Windows build's own test of plenwick-batch.exe. The table tests of the
# command line run natively against the .exe under wine (scripts/test.sh,
# tests/cli/windows_skips.h); here only what a Windows process must do: give
# it a command line in UTF-16.
add_executable(windows_command_line_tests cli/windows_command_line_test.cpp)
target_link_libraries(windows_command_line_tests PRIVATE plenwick_test_support GTest::gtest_main)
add_dependencies(windows_command_line_tests plenwick-batch)
gtest_discover_tests(windows_command_line_tests DISCOVERY_TIMEOUT 60)

# The native cli_tests of the release build, against this .exe under wine.
set(PLENWICK_NATIVE_CLI_TESTS "${PROJECT_SOURCE_DIR}/build/bin/cli_tests"
    CACHE FILEPATH "The native build's cli_tests, run against plenwick-batch.exe under wine")
if(PLENWICK_WINE)
  add_test(NAME cli_tests_under_wine
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/run_under_wine.sh ${PLENWICK_NATIVE_CLI_TESTS}
                   $<TARGET_FILE:plenwick-batch> ${PLENWICK_WINE})
  set_tests_properties(cli_tests_under_wine PROPERTIES TIMEOUT 1200)
endif()

# The zip a Windows user downloads, made and unpacked, its program run.
find_program(PLENWICK_MINGW_OBJDUMP x86_64-w64-mingw32-objdump NO_CMAKE_FIND_ROOT_PATH)
if(PLENWICK_WINE AND PLENWICK_MINGW_OBJDUMP)
  add_test(NAME windows_zip
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/windows_zip_test.sh ${PROJECT_BINARY_DIR} ${PLENWICK_WINE}
                   ${PLENWICK_MINGW_OBJDUMP})
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 300)
endif()
