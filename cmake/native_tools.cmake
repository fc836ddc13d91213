# The programs that run while the page is built (the tile sheet converter and the icon drawer)
# must run here, so they come from a native build of this source: VOSK_NATIVE_TOOLS names its
# folder (scripts/build-web.sh configures one with `cmake --preset web-tools`; the test build
# passes its own). Building it is part of every page build, so the tools are never stale.
set(VOSK_NATIVE_TOOLS "" CACHE PATH
    "A native build folder of this source, for the programs the page's build runs")
if(NOT VOSK_NATIVE_TOOLS)
    message(FATAL_ERROR "The page's build needs the native tools: configure a native build "
        "(cmake --preset web-tools) and pass -DVOSK_NATIVE_TOOLS=build/web-tools; "
        "scripts/build-web.sh does both")
endif()
if(NOT EXISTS ${VOSK_NATIVE_TOOLS}/CMakeCache.txt)
    message(FATAL_ERROR "VOSK_NATIVE_TOOLS=${VOSK_NATIVE_TOOLS} is not a configured build folder")
endif()

set(vosk_native_programs vosk-tilesheet vosk-icon)
set(vosk_native_files "")
foreach(program ${vosk_native_programs})
    add_executable(${program} IMPORTED)
    set_target_properties(${program} PROPERTIES
        IMPORTED_LOCATION ${VOSK_NATIVE_TOOLS}/tools/${program})
    list(APPEND vosk_native_files ${VOSK_NATIVE_TOOLS}/tools/${program})
endforeach()
# Always run (an up-to-date native build returns at once); what uses a tool depends on its file.
add_custom_target(vosk_native_tools
    COMMAND ${CMAKE_COMMAND} --build ${VOSK_NATIVE_TOOLS} --target ${vosk_native_programs}
    BYPRODUCTS ${vosk_native_files}
    COMMENT "Building the native tools in ${VOSK_NATIVE_TOOLS}"
    VERBATIM)
