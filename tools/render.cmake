# render-art: PNG pictures of the tile sheet, the title picture, a sample room and the palette.
add_executable(render-art ${CMAKE_CURRENT_LIST_DIR}/render/render_art.cpp)
target_link_libraries(render-art PRIVATE vosk_game vosk_png)
