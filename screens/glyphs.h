// The status bar's item counter and the text glyphs of the level screen.
#pragma once

#include <array>
#include <cstdint>

#include "screens/state.h"

namespace vosk {

void build_glyph_map();
void draw_glyph_text(const char* text, std::int16_t x, std::int16_t y);
void draw_item_counter();

}  // namespace vosk
