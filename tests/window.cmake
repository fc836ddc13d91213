# A real window under Xvfb, played with X key events: pausing sleeps and stops the machine, the
# recorded session replays headless byte for byte, the settings are written (about 15 s).
vosk_default_test_label(window)
vosk_external_tools(have_tools "The window checks under Xvfb" Xvfb xdotool)
if(NOT have_tools)
    return()
endif()
add_test(NAME window.pause_sleeps_and_the_session_replays
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/window/pause_check.sh $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/pause-check)
set_tests_properties(window.pause_sleeps_and_the_session_replays PROPERTIES TIMEOUT 120)
# Quick save, quick load and rewind in a live window, then its recording watched, seeked and
# taken over, then loads of a state ahead of the present (after a seek back, after the start of
# another session): each session's recording replays headless to the window's trace; and a load
# during a pause shows the frame of the state's own retrace (about 70 s).
add_test(NAME window.timeline_recordings_replay_the_window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/window/timeline_check.sh $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/timeline-check)
set_tests_properties(window.timeline_recordings_replay_the_window PROPERTIES TIMEOUT 300)
# The same with the picture running two retraces ahead: only the real game is recorded and traced.
add_test(NAME window.timeline_recordings_replay_the_window_with_run_ahead
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/window/timeline_check.sh $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/timeline-check-run-ahead --run-ahead 2)
set_tests_properties(window.timeline_recordings_replay_the_window_with_run_ahead
    PROPERTIES TIMEOUT 300)
# A window closed by its close button keeps where the player was, and the next one goes on from
# there with End: the frame it was closed on, a recording that replays; one begun at a bare state
# keeps it bare (about 20 s).
add_test(NAME window.resume_goes_on_where_the_window_closed
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/window/resume_check.sh $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/resume-check)
set_tests_properties(window.resume_goes_on_where_the_window_closed PROPERTIES TIMEOUT 180)
# Another version's slot: F4 offers it, F4 again replays it from power-on and the window goes on
# there, with a recording that replays headless to its trace (about 10 s).
add_test(NAME window.another_versions_slot_is_replayed
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/window/older_slot_check.sh $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/older-slot-check)
set_tests_properties(window.another_versions_slot_is_replayed PROPERTIES TIMEOUT 120)
# mrvosk --load-state FILE while a window runs opens the file in that window; with none running it
# starts one (about 10 s).
add_test(NAME window.a_second_launch_opens_its_state_in_the_window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/window/second_launch_check.sh $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/second-launch-check)
set_tests_properties(window.a_second_launch_opens_its_state_in_the_window PROPERTIES TIMEOUT 120)
# The frame counter and the keys held: not shown by default, shown after Insert, kept in the
# settings for the next window, hidden again by Insert (about 10 s).
add_test(NAME window.overlay_shows_when_asked
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/window/overlay_check.sh $<TARGET_FILE:mrvosk>
        ${CMAKE_CURRENT_BINARY_DIR}/output/overlay-check)
set_tests_properties(window.overlay_shows_when_asked PROPERTIES TIMEOUT 120)
# The pause with a pad plugged in, on a real display (the dummy driver polls by design). A filter
# that matches no test would pass with nothing run, so that fails too.
add_test(NAME window.pause_sleeps_with_a_pad_plugged_in
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh $<TARGET_FILE:sdl_tests>
        --gtest_filter=WindowPause.SleepsWithAPadPluggedIn)
set_tests_properties(window.pause_sleeps_with_a_pad_plugged_in PROPERTIES TIMEOUT 60
    ENVIRONMENT "VOSK_TEST_VIDEO_DRIVER=x11;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/window/lsan.supp:print_suppressions=0"
    FAIL_REGULAR_EXPRESSION "SKIPPED;\\] 0 tests")
# F11 records what the window shows, a pause included, as a clip that plays at the exact rate
# and 4:3, without the window's REC mark in it (about 10 s).
if(VOSK_VIDEO)
    vosk_external_tools(have_ffmpeg "The window's clip check" ffmpeg ffprobe bc)
    if(have_ffmpeg)
        add_test(NAME window.f11_records_what_the_window_shows
            COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
                ${CMAKE_CURRENT_SOURCE_DIR}/window/clip_check.sh $<TARGET_FILE:mrvosk>
                ${CMAKE_CURRENT_BINARY_DIR}/output/clip-check)
        set_tests_properties(window.f11_records_what_the_window_shows PROPERTIES TIMEOUT 120)
    endif()
endif()
