# vosk-tilesheet: turns the text sources in data/tiles/ into the game's tile_sheet table. It runs
# on the build machine while the game is built (data/data.cmake holds the command).
add_library(vosk_tilesheet_source STATIC ${CMAKE_CURRENT_LIST_DIR}/tilesheet/tile_source.cpp)
target_include_directories(vosk_tilesheet_source PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(vosk-tilesheet ${CMAKE_CURRENT_LIST_DIR}/tilesheet/main.cpp)
target_link_libraries(vosk-tilesheet PRIVATE vosk_tilesheet_source)
