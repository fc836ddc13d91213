# The tile source converter of tools/tilesheet/.
add_executable(tilesheet_tests ${CMAKE_CURRENT_SOURCE_DIR}/tools/tilesheet_test.cpp)
target_link_libraries(tilesheet_tests PRIVATE vosk_tilesheet_source GTest::gtest_main)
vosk_discover_tests(tilesheet_tests unit)
