// The 64 x 64 level map, its tile codes and the solid-tile test. Code 0 draws nothing; code c
// draws sheet tile c - 1.
#pragma once

#include <array>
#include <cstdint>

#include "world/state.h"

namespace vosk {

constexpr std::uint8_t TILE_NONE = 0;
constexpr std::uint8_t TILE_EXIT = 81;
constexpr std::uint8_t TILE_WALL_BASE = 98;
constexpr std::uint8_t TILE_SHADE_E = 102;
constexpr std::uint8_t TILE_SHADE_E_NE = 118;
constexpr std::uint8_t TILE_SHADE_N_E = 120;
constexpr std::uint8_t TILE_FLOOR = 122;
constexpr std::uint8_t TILE_SHADE_NE = 150;
constexpr std::uint8_t TILE_SHADE_N_NE = 152;
constexpr std::uint8_t TILE_SHADE_N = 153;
constexpr std::uint8_t TILE_ITEM = 162;
constexpr std::uint8_t TILE_MARKER = 163;

extern const std::array<std::uint8_t, 5> solid_tiles;

// The code of a cell; cells outside the 64 x 64 map read as TILE_NONE. Only the player in ghost
// mode ever stands outside, past the right or bottom border.
std::uint8_t read_map_code(int tile_x, int tile_y);
// Writes a cell; a cell outside the map is left alone.
void write_map_code(int tile_x, int tile_y, std::uint8_t code);
// True for the codes in solid_tiles. Outside the map holds no tile, so nothing there is solid.
bool tile_is_solid(std::int16_t tile_x, std::int16_t tile_y);

}  // namespace vosk
