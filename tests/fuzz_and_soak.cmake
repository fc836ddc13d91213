# The hard tries, kept short for every test run: each fuzz target for 20 seconds, side by side
# (their own clang build inside this build folder), and a soak of a few levels with this build's programs.
vosk_external_tools(have_clang "The fuzz targets" clang++)
if(have_clang)
    # libFuzzer comes in clang's runtime package, apart from the compiler.
    execute_process(COMMAND ${VOSK_TOOL_clang__} --print-runtime-dir
        OUTPUT_VARIABLE clang_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(GLOB libfuzzer "${clang_runtime}/libclang_rt.fuzzer*.a")
    if(NOT libfuzzer)
        message(FATAL_ERROR "The fuzz targets need libFuzzer, not found in ${clang_runtime}: run "
            "scripts/install-deps.sh, or configure with -DVOSK_EXTERNAL_CHECKS=OFF")
    endif()
    add_test(NAME fuzz.every_target_briefly COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh 20)
    set_tests_properties(fuzz.every_target_briefly PROPERTIES TIMEOUT 900 LABELS fuzz
        ENVIRONMENT "FUZZ_PARALLEL=1;FUZZ_BUILD=${CMAKE_BINARY_DIR}/fuzz-clang")
endif()
# GNU time gives the soak's resource figures.
vosk_external_tools(have_time "The soak" /usr/bin/time)
if(have_time)
    add_test(NAME soak.a_few_levels_replay_the_same COMMAND ${CMAKE_SOURCE_DIR}/scripts/soak.sh 4)
    set_tests_properties(soak.a_few_levels_replay_the_same PROPERTIES TIMEOUT 600 LABELS soak
        ENVIRONMENT "SOAK_BUILD=${CMAKE_BINARY_DIR};SOAK_NO_BUILD=1;SOAK_OUT=${CMAKE_BINARY_DIR}/soak")
endif()
