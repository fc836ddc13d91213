cmake_minimum_required(VERSION 3.20)
# Lists the game's namespace-scope variable definitions (lines like "std::uint8_t running = 1;"
# at the start of a line, not const objects) and fails for each that shell/reset.cpp does not assign.
file(GLOB sources ${SOURCE_DIR}/shell/*.cpp ${SOURCE_DIR}/video/*.cpp ${SOURCE_DIR}/world/*.cpp
     ${SOURCE_DIR}/devices/*.cpp ${SOURCE_DIR}/screens/*.cpp ${SOURCE_DIR}/data/*.cpp
     ${SOURCE_DIR}/video/*.h)
file(READ ${SOURCE_DIR}/shell/reset.cpp reset_text)
# Set by the host, not by the program: the trace listener and the machine the game is bound to.
set(not_game_state trace_listener bound_machine)
set(missing "")
foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^(inline |constinit )?[A-Za-z_][A-Za-z0-9_:<>, *]*[ *][a-z_][a-z0-9_]*( = [^;]*|{})?;$")
    foreach(line ${lines})
        if(line MATCHES "^(constexpr |using |return |extern |static_assert|namespace )")
            continue()
        endif()
        # A const object is no state; a pointer to const ("const T* p") is.
        if(line MATCHES "^const " AND NOT line MATCHES "\\*")
            continue()
        endif()
        string(REGEX REPLACE " = .*$|{};$|;$" "" declaration "${line}")
        string(REGEX REPLACE "^.*[ *]([a-z_][a-z0-9_]*)$" "\\1" name "${declaration}")
        if(name IN_LIST not_game_state)
            continue()
        endif()
        if(NOT reset_text MATCHES "\n    ${name} = ")
            list(APPEND missing "${name} (${source})")
        endif()
    endforeach()
endforeach()
if(missing)
    message(FATAL_ERROR "shell/reset.cpp does not reset: ${missing}")
endif()
