// Reading and writing the 64 x 64 level map, and the solid-tile test (the codes themselves are in
// world/state.h, beside the map).
#pragma once

#include <array>
#include <cstdint>

#include "world/state.h"

namespace vosk {

extern const std::array<std::uint8_t, 5> solid_tiles;

// The code of a cell; cells outside the 64 x 64 map read as TILE_NONE. Only the player in ghost
// mode ever stands outside, past the right or bottom border.
std::uint8_t read_map_code(int tile_x, int tile_y);
// Writes a cell; a cell outside the map is left alone.
void write_map_code(int tile_x, int tile_y, std::uint8_t code);
// True for the codes in solid_tiles. Outside the map holds no tile, so nothing there is solid.
bool tile_is_solid(std::int16_t tile_x, std::int16_t tile_y);

}  // namespace vosk
