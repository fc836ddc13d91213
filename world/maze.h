// Maze generation: a perfect 10 x 10 maze of 6 x 6-tile cells carved by a randomised depth-first
// walk, its walls, the exit, the shading pass and the items.
#pragma once

#include <array>
#include <cstdint>

#include "world/state.h"

namespace vosk {

constexpr std::uint8_t DIR_NORTH = 0;
constexpr std::uint8_t DIR_EAST = 1;
constexpr std::uint8_t DIR_SOUTH = 2;
constexpr std::uint8_t DIR_WEST = 3;

extern const std::array<std::int8_t, 4> dir_dx;
extern const std::array<std::int8_t, 4> dir_dy;
extern const std::array<std::uint8_t, 4> dir_opposite;

constexpr int CELL_TILES = 6;

void generate_level();

}  // namespace vosk
