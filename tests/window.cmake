# A real window under Xvfb, played with X key events: pausing sleeps and stops the machine, the
# recorded session replays headless byte for byte, the settings are written (about 15 s).
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
if(XVFB AND XDOTOOL)
    add_test(NAME window.pause_sleeps_and_the_session_replays
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/pause_check.sh $<TARGET_FILE:mrvosk>
            ${CMAKE_CURRENT_BINARY_DIR}/output/pause-check)
    set_tests_properties(window.pause_sleeps_and_the_session_replays PROPERTIES TIMEOUT 120)
else()
    message(WARNING "Xvfb or xdotool missing: no window test")
endif()
