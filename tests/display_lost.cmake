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
# An X server that refuses us: Xlib's own line taken into ours.
vosk_external_tools(have_xauth "The refused-display check" Xvfb xauth)
if(have_xauth)
    add_test(NAME window.refused_display_is_our_one_line
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/display_refused.sh $<TARGET_FILE:mrvosk>
                ${CMAKE_CURRENT_BINARY_DIR}/output/display_refused)
    set_tests_properties(window.refused_display_is_our_one_line PROPERTIES TIMEOUT 60)
endif()
