# How the tests are declared: every test carries a label naming what it needs or tries, so that
# `ctest -L unit` runs the quick ones and `ctest -LE 'web|fuzz'` leaves the browser and the fuzzers
# out. The labels:
#   unit     a piece of the program on its own, in-process
#   program  the built programs run as a player or a script runs them (mrvosk, vga-replay)
#   window   the SDL window, its sound device and gamepads (Xvfb for a real display)
#   web      the page, built with emscripten and played in headless Chromium
#   fuzz     the libFuzzer targets, built with clang
#   soak     the long play with the invariants checked, and its replay
#   package  the installed files and the Debian package
#   cross    another architecture's build, run under qemu
#   slow     also on a test that takes twenty seconds or more alone (the acceptance sweep)
# Tests that need tools from outside the build (lintian, Xvfb, ImageMagick, Chromium, emscripten,
# clang, qemu...) ask for them with vosk_external_tools(): with VOSK_EXTERNAL_CHECKS=ON a missing
# tool stops the configure, with OFF those tests are left out and the configure says which.

# vosk_discover_tests(TARGET LABEL [SLOW TEST...]): the gtest program TARGET's tests, each labelled
# LABEL; the TESTs named after SLOW (Suite.Name) are labelled `slow` as well, and start first (a
# COST above every quick test's), so that a run on few cores does not end on one of them alone.
function(vosk_discover_tests target label)
    cmake_parse_arguments(arg "" "" "SLOW" ${ARGN})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
    if(arg_SLOW)
        # The discovered tests exist only when ctest reads its files, so the second label is set
        # by a file read after the discovery's own (a name that is gone stops ctest, naming it).
        set(slow_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_slow.cmake)
        set(text "")
        foreach(test ${arg_SLOW})
            string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${label};slow]==] COST 30)\n")
        endforeach()
        file(WRITE ${slow_file} "${text}")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${slow_file})
    endif()
endfunction()

# vosk_default_test_label(LABEL): in a tests/*.cmake file, the label its add_test()s get unless
# they set LABELS themselves.
macro(vosk_default_test_label label)
    set(vosk_test_label ${label})
endmacro()

# vosk_include_test_file(FILE): includes one tests/*.cmake file and labels what it added.
function(vosk_include_test_file file)
    get_property(before DIRECTORY PROPERTY TESTS)
    set(vosk_test_label "")
    include(${file})
    get_property(added DIRECTORY PROPERTY TESTS)
    if(before)
        list(REMOVE_ITEM added ${before})
    endif()
    foreach(test ${added})
        get_test_property(${test} LABELS labels)
        if(NOT labels)
            if(NOT vosk_test_label)
                message(FATAL_ERROR "${file}: test ${test} has no label; start the file with "
                    "vosk_default_test_label(LABEL) (the labels are listed in cmake/testing.cmake)")
            endif()
            set_tests_properties(${test} PROPERTIES LABELS ${vosk_test_label})
        endif()
    endforeach()
endfunction()

# vosk_external_tools(RESULT WHAT PROGRAM... [PYTHON_MODULES MODULE...]): sets RESULT to whether
# the checks described by WHAT are added. They are when VOSK_EXTERNAL_CHECKS is ON, and then every
# PROGRAM must be found (and every MODULE import in /usr/bin/python3); with it OFF they are left
# out, and the configure lists them at the end.
function(vosk_external_tools result what)
    cmake_parse_arguments(arg "" "" "PYTHON_MODULES" ${ARGN})
    if(NOT VOSK_EXTERNAL_CHECKS)
        set(tools ${arg_UNPARSED_ARGUMENTS})
        list(TRANSFORM arg_PYTHON_MODULES PREPEND "python3 ")
        list(APPEND tools ${arg_PYTHON_MODULES})
        list(JOIN tools ", " tools)
        set_property(GLOBAL APPEND PROPERTY VOSK_LEFT_OUT "${what} (${tools})")
        set(${result} FALSE PARENT_SCOPE)
        return()
    endif()
    set(missing "")
    foreach(program ${arg_UNPARSED_ARGUMENTS})
        string(MAKE_C_IDENTIFIER "VOSK_TOOL_${program}" variable)
        find_program(${variable} ${program})
        if(NOT ${variable})
            list(APPEND missing ${program})
        endif()
    endforeach()
    foreach(module ${arg_PYTHON_MODULES})
        execute_process(COMMAND /usr/bin/python3 -c "import ${module}"
            RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if(NOT status EQUAL 0)
            list(APPEND missing "python3 ${module}")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "${what} need ${missing}, not found: run scripts/install-deps.sh, or "
            "configure with -DVOSK_EXTERNAL_CHECKS=OFF to leave out every check that needs tools "
            "from outside the build")
    endif()
    set(${result} TRUE PARENT_SCOPE)
endfunction()

# At the end of the configure: what VOSK_EXTERNAL_CHECKS=OFF left out, where one sees it.
function(vosk_report_left_out_checks)
    get_property(left_out GLOBAL PROPERTY VOSK_LEFT_OUT)
    if(left_out)
        list(JOIN left_out "\n   " lines)
        message(NOTICE "VOSK_EXTERNAL_CHECKS=OFF leaves out these checks and the tools they need:\n   ${lines}")
    endif()
endfunction()

# vosk_test_costs(NAME=SECONDS...): the long checks' COST, so that ctest starts them first. A fresh
# clone has no timings of its own yet (ctest keeps them in Testing/Temporary/CTestCostData.txt
# after the first run); without a COST, a run on two cores ends with the cross builds alone. The
# seconds are one run's on 15 cores: only their order matters. A name that is not a test in this
# build (its tools are missing) is passed over.
function(vosk_test_costs)
    foreach(entry ${ARGN})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 name)
        list(GET pair 1 seconds)
        if(TEST ${name})
            set_tests_properties(${name} PROPERTIES COST ${seconds})
        endif()
    endforeach()
endfunction()
