# On a real terminal (script(1) makes one): a WAV, whose header is written last at its start, is
# refused there before the run. (The short sleep keeps the terminal open until script has read
# it all.)
vosk_default_test_label(program)
vosk_external_tools(have_script "The terminal check" script)
if(NOT have_script)
    return()
endif()
add_test(NAME program.wav_on_a_terminal_is_refused_before_the_run
    COMMAND script -qec "'$<TARGET_FILE:mrvosk>' --headless --wav /dev/tty; echo exit=$?; sleep 0.2" /dev/null)
set_tests_properties(program.wav_on_a_terminal_is_refused_before_the_run PROPERTIES TIMEOUT 30
    PASS_REGULAR_EXPRESSION "^mrvosk: --wav needs a file it can go back in to write the header, not a pipe or a terminal: '/dev/tty'\r?\nexit=2\r?\n$")
