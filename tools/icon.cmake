# vosk-icon: the desktop icon in the hicolor sizes, drawn from the tile sheet at build time
# (cmake/install.cmake installs them).
add_executable(vosk-icon ${CMAKE_CURRENT_LIST_DIR}/icon/render_icon.cpp)
target_link_libraries(vosk-icon PRIVATE vosk_game vosk_png)
