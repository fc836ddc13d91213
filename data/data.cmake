# Generated data sources for the game library (the tile sheet, built from data/tiles/).
set(VOSK_GENERATED_DATA_SOURCES "")
