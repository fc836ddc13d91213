# vga-replay from the command line: a case becomes a PNG, a malformed line stops it with one
# error naming the file and the line, --help explains it.
vosk_default_test_label(program)
set(vga_replay_out ${CMAKE_CURRENT_BINARY_DIR}/output/vga-replay)
add_test(NAME vga_replay.writes_the_frame
    COMMAND sh -c "mkdir -p '${vga_replay_out}' && rm -f '${vga_replay_out}/chain4.png' && \"$0\" '${CMAKE_CURRENT_SOURCE_DIR}/data/vga-conformance/chain4.io' '${vga_replay_out}/chain4.png' && test -s '${vga_replay_out}/chain4.png'"
        $<TARGET_FILE:vga-replay>)
add_test(NAME vga_replay.malformed_line_fails_naming_it
    COMMAND sh -c "mkdir -p '${vga_replay_out}' && printf 'mode 13\\nout 3C4\\n' > '${vga_replay_out}/bad.io' && ! \"$0\" '${vga_replay_out}/bad.io' '${vga_replay_out}/bad.png' 2> '${vga_replay_out}/bad.err' && grep -qx 'vga-replay: .*bad.io:2: .out. takes 2 arguments' '${vga_replay_out}/bad.err' && test \"$(wc -l < '${vga_replay_out}/bad.err')\" -eq 1"
        $<TARGET_FILE:vga-replay>)
add_test(NAME vga_replay.help COMMAND vga-replay --help)
set_tests_properties(vga_replay.help PROPERTIES PASS_REGULAR_EXPRESSION "Usage: vga-replay SCRIPT.io OUT.png")
