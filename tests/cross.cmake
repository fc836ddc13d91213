# The headless program cross-built for s390x (big-endian, run under qemu-user) and for i386 (32-bit
# words, run by the kernel as it is): each must give the native build's stdout, trace, WAV and
# shot pixels byte for byte (checks/cross_check.sh). The cross compilers, qemu and the targets'
# libpng and zlib come from scripts/install-deps.sh; each build keeps its folder here, so a
# second run only rebuilds what changed.
vosk_default_test_label(cross)
vosk_external_tools(have_tools "The cross-built checks" s390x-linux-gnu-g++ qemu-s390x-static
                    i686-linux-gnu-g++ qemu-i386-static convert)
if(NOT have_tools)
    return()
endif()
# Each build runs eight compilers of its own, but asks ctest for a quarter of the processors it
# may use (nproc, which test.sh gives ctest as -j) at most: a test that needs every slot waits
# until the others are done (however high its COST), so on two cores asking for eight put both
# builds at the very end of the run, one after the other.
execute_process(COMMAND nproc OUTPUT_VARIABLE vosk_cores OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE vosk_nproc_failed)
if(vosk_nproc_failed OR NOT vosk_cores MATCHES "^[0-9]+$")
    set(vosk_cores 4)
endif()
math(EXPR vosk_cross_slots "${vosk_cores} / 4")
if(vosk_cross_slots LESS 1)
    set(vosk_cross_slots 1)
elseif(vosk_cross_slots GREATER 8)
    set(vosk_cross_slots 8)
endif()
foreach(target "s390x-linux-gnu|qemu-s390x-static" "i686-linux-gnu|")
    string(REPLACE "|" ";" target "${target}")
    list(GET target 0 triple)
    list(GET target 1 runner)
    add_test(NAME cross.${triple}_plays_as_the_native_build
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/checks/cross_check.sh ${CMAKE_SOURCE_DIR}
                ${CMAKE_SOURCE_DIR}/cmake/cross/${triple}.cmake ${CMAKE_BINARY_DIR}/cross/${triple}
                $<TARGET_FILE:mrvosk> ${CMAKE_CURRENT_BINARY_DIR}/output/cross/${triple} ${runner})
    # A cold build with the runs fits well inside the time-out.
    set_tests_properties(cross.${triple}_plays_as_the_native_build PROPERTIES
        LABELS cross TIMEOUT 300 PROCESSORS ${vosk_cross_slots})
endforeach()
# Without the target's libraries the check stops at once with one line saying where they come
# from, rather than failing somewhere in the build.
add_test(NAME cross.missing_libraries_are_one_line_naming_install_deps
    COMMAND sh -c "VOSK_CROSS_SYSROOTS=/nonexistent \"$0\" \"$1\" \"$2\" /nonexistent /nonexistent /nonexistent 2>&1 | grep -qx 'cross check (s390x-linux-gnu): no s390x-linux-gnu libpng and zlib in /nonexistent/s390x-linux-gnu: run scripts/install-deps.sh'"
            ${CMAKE_CURRENT_SOURCE_DIR}/checks/cross_check.sh ${CMAKE_SOURCE_DIR}
            ${CMAKE_SOURCE_DIR}/cmake/cross/s390x-linux-gnu.cmake)
