# Every variable the game defines must be in its module's state list (base/state_list.h), which
# the reset, the trace and the saved state walk; one defined beside the list would be missed.
vosk_default_test_label(unit)
add_executable(game_state_names checks/game_state_names.cpp)
target_link_libraries(game_state_names PRIVATE vosk_game)
add_test(NAME game_state.every_variable_is_listed
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DGAME_LIBRARY=$<TARGET_FILE:vosk_game>
            -DNAMES_PROGRAM=$<TARGET_FILE:game_state_names>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/checks/game_state_check.cmake)
