# The Windows build's own test of plenwick-batch.exe. The table tests of the
# command line run natively against the .exe under wine (scripts/test.sh,
# tests/cli/windows_skips.h); here only what a Windows process must do: give
# it a command line in UTF-16.
add_executable(windows_command_line_tests cli/windows_command_line_test.cpp)
target_link_libraries(windows_command_line_tests PRIVATE plenwick_test_support GTest::gtest_main)
add_dependencies(windows_command_line_tests plenwick-batch)
gtest_discover_tests(windows_command_line_tests DISCOVERY_TIMEOUT 60)
