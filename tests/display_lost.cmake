# The window's X server going away (under Xvfb, driven by xdotool).
vosk_default_test_label(window)
vosk_external_tools(have_tools "The lost-display check" Xvfb xdotool)
if(NOT have_tools)
    return()
endif()
add_test(NAME window.lost_display_is_one_line_and_the_recording_is_kept
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/display_lost.sh $<TARGET_FILE:mrvosk>
            ${CMAKE_CURRENT_BINARY_DIR}/output/display_lost)
set_tests_properties(window.lost_display_is_one_line_and_the_recording_is_kept PROPERTIES TIMEOUT 60)
