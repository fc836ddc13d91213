# Debian's RetroArch plays the core under Xvfb: the screenshot after --max-frames is the headless
# shot of that retrace, and with rewind and run-ahead switched on it runs and ends cleanly.
vosk_default_test_label(window)
if(NOT VOSK_LIBRETRO)
    return()
endif()
vosk_external_tools(have_tools "RetroArch playing the core" retroarch xvfb-run dbus-run-session xdotool
    compare)
if(NOT have_tools)
    return()
endif()
add_test(NAME window.retroarch_plays_the_core
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/libretro/retroarch_check.sh
        ${CMAKE_BINARY_DIR} $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/retroarch)
set_tests_properties(window.retroarch_plays_the_core PROPERTIES TIMEOUT 300)
