# Every variable the game defines at namespace scope must be put back by the reset to its
# load-time state; a new one that the reset forgets would make fuzzer runs depend on each other.
add_test(NAME game_reset.covers_every_variable
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/checks/game_reset_check.cmake)
