# Clips of headless runs (--video), decoded with Debian's ffmpeg and ffprobe: the lossless one is
# the run's --shot pixels and --wav samples exactly, the lossy ones keep the rate, the aspect and
# the picture; a clip starts at a loaded state, survives a signal and fails whole on a full disk.
vosk_default_test_label(program)
if(NOT VOSK_VIDEO)
    return()
endif()
vosk_external_tools(have_tools "The clip checks" ffmpeg ffprobe unshare)
if(NOT have_tools)
    return()
endif()
foreach(case lossless_clip_is_the_shots_and_the_wav repeated_pictures_decode_as_the_encoders
             lossy_clips_keep_rate_aspect_and_picture
             clip_starts_at_a_loaded_state a_signal_leaves_a_playable_clip
             a_full_disk_fails_cleanly)
    add_test(NAME video.${case}
        COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/checks/video_check.py $<TARGET_FILE:mrvosk>
                ${CMAKE_CURRENT_BINARY_DIR}/output/video ${case})
    set_tests_properties(video.${case} PROPERTIES TIMEOUT 300)
endforeach()
