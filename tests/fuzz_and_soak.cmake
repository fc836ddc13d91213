# The hard tries, kept short for every test run: each fuzz target for 20 seconds, side by side
# (their own clang build inside this build folder), and a soak of a few levels with this build's programs.
add_test(NAME fuzz.every_target_briefly COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh 20)
set_tests_properties(fuzz.every_target_briefly PROPERTIES TIMEOUT 900
    ENVIRONMENT "FUZZ_PARALLEL=1;FUZZ_BUILD=${CMAKE_BINARY_DIR}/fuzz-clang")
add_test(NAME soak.a_few_levels_replay_the_same COMMAND ${CMAKE_SOURCE_DIR}/scripts/soak.sh 4)
set_tests_properties(soak.a_few_levels_replay_the_same PROPERTIES TIMEOUT 600
    ENVIRONMENT "SOAK_BUILD=${CMAKE_BINARY_DIR};SOAK_NO_BUILD=1;SOAK_OUT=${CMAKE_BINARY_DIR}/soak")
