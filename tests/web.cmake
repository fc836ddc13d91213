# The page in a real browser: scripts/build-web.sh builds build/.../web with emscripten (its build
# tools from this build folder), then tests/web/web_page_test.py plays it in headless Chromium
# and compares it with this mrvosk.
vosk_default_test_label(web)
vosk_external_tools(have_tools "The page checks" em++ emcmake wasm-dis node chromium chromedriver ffmpeg ffprobe
    PYTHON_MODULES selenium)
if(NOT have_tools)
    return()
endif()
add_test(NAME web_page_build COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web.sh ${CMAKE_BINARY_DIR}/web)
set_tests_properties(web_page_build PROPERTIES FIXTURES_SETUP web_page TIMEOUT 900
    ENVIRONMENT VOSK_NATIVE_TOOLS=${CMAKE_BINARY_DIR})
add_test(NAME web_page
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/web_page_test.py $<TARGET_FILE:mrvosk>
            ${CMAKE_BINARY_DIR}/web ${CMAKE_CURRENT_SOURCE_DIR}/data/golden)
set_tests_properties(web_page PROPERTIES FIXTURES_REQUIRED web_page TIMEOUT 900)
# States across hosts: the page's state is the native one byte for byte, a native state goes on
# in the page as natively; quick save, load and rewind by the page's keys replay natively.
add_test(NAME web_states
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/web_states_test.py $<TARGET_FILE:mrvosk>
            ${CMAKE_BINARY_DIR}/web ${CMAKE_CURRENT_SOURCE_DIR}/data/golden)
set_tests_properties(web_states PROPERTIES FIXTURES_REQUIRED web_page TIMEOUT 900)
# The page on a phone: touch controls, sound on the first tap, a hidden page, offline, installable.
add_test(NAME web_phone
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/web_phone_test.py $<TARGET_FILE:mrvosk>
            ${CMAKE_BINARY_DIR}/web)
set_tests_properties(web_phone PROPERTIES FIXTURES_REQUIRED web_page TIMEOUT 900)
# The page on any static server (python3 -m http.server: no Cache-Control, no compression;
# serve-web.py; one that sends .gz as Content-Encoding) gives the native game, packed or plain, and
# a new build reaches a returning player within two visits.
add_test(NAME web_hosting
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/web_hosting_test.py $<TARGET_FILE:mrvosk>
            ${CMAKE_BINARY_DIR}/web ${CMAKE_CURRENT_SOURCE_DIR}/data/golden)
set_tests_properties(web_hosting PROPERTIES FIXTURES_REQUIRED web_page TIMEOUT 900)
