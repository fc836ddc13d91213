# The layers stay apart: SDL is the window's business alone (host/sdl/ and its tests), and the
# emulated PC knows no game.
vosk_default_test_label(unit)
add_test(NAME layering.no_sdl_outside_host_sdl
    COMMAND sh -c "! git ls-files '*.cpp' '*.h' | grep -vE '^(host/sdl|tests/sdl)/' | xargs grep -lE '#include [<\"]SDL'"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_test(NAME layering.platform_knows_no_game
    COMMAND sh -c "! grep -rlE '#include \"(base|shell|video|world|devices|screens|data|host)/' platform"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# The game's modules call downwards only, reach the platform through video/hardware.h alone and
# include nothing of the host.
add_test(NAME layering.game_modules_call_downwards
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/checks/game_layers.py ${CMAKE_SOURCE_DIR})

# Every source file is in the project's clang-format style.
vosk_external_tools(have_clang_format "The style check" clang-format)
if(have_clang_format)
    add_test(NAME style.clang_format
        COMMAND sh -c "git ls-files '*.cpp' '*.h' | xargs ${VOSK_TOOL_clang_format} --dry-run -Werror"
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()
