# Generated data sources for the game library: the tile sheet, built from the text sources in
# data/tiles/ by vosk-tilesheet (tools/tilesheet/). The program opens no file when it runs.
file(GLOB vosk_tile_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/tiles/*.txt)
list(SORT vosk_tile_sources)
set(vosk_tile_sheet_source ${CMAKE_BINARY_DIR}/generated/data/tile_sheet.cpp)
add_custom_command(
    OUTPUT ${vosk_tile_sheet_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/data
    COMMAND vosk-tilesheet ${vosk_tile_sheet_source} ${vosk_tile_sources}
    DEPENDS vosk-tilesheet ${vosk_tile_sources}
    COMMENT "Building the tile sheet from data/tiles/"
    VERBATIM)
set(VOSK_GENERATED_DATA_SOURCES ${vosk_tile_sheet_source})
