# SIGINT, SIGTERM and SIGHUP end a headless run and a window run (under Xvfb) with every output
# whole, one line and exit 128 + N; each run replays to the same trace and sound.
vosk_default_test_label(program)
add_test(NAME program.signals_end_a_headless_run_with_whole_outputs
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/signals.sh headless $<TARGET_FILE:mrvosk>
            ${CMAKE_CURRENT_BINARY_DIR}/output/signals-headless)
set_tests_properties(program.signals_end_a_headless_run_with_whole_outputs PROPERTIES TIMEOUT 120)
if(NOT VOSK_WINDOW)
    return()
endif()
vosk_external_tools(have_tools "The signal checks under Xvfb" Xvfb xdotool)
if(NOT have_tools)
    return()
endif()
add_test(NAME window.signals_end_a_window_run_with_whole_outputs
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
            ${CMAKE_CURRENT_SOURCE_DIR}/checks/signals.sh window $<TARGET_FILE:mrvosk>
            ${CMAKE_CURRENT_BINARY_DIR}/output/signals-window)
set_tests_properties(window.signals_end_a_window_run_with_whole_outputs PROPERTIES TIMEOUT 120
    LABELS window)
