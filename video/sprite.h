// Transparent drawing of one tile-sheet entry at any page coordinate, plane by plane.
#pragma once

#include <cstdint>

namespace vosk {

void draw_sprite(std::int16_t x, std::int16_t y, std::uint8_t tile);

}  // namespace vosk
