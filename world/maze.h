// Maze generation: a perfect 10 x 10 maze of 6 x 6-tile cells carved by a randomised depth-first
// walk, its walls, the exit, the shading pass and the items.
#pragma once

#include <array>
#include <cstdint>

namespace vosk {

constexpr std::uint8_t DIR_NORTH = 0;
constexpr std::uint8_t DIR_EAST = 1;
constexpr std::uint8_t DIR_SOUTH = 2;
constexpr std::uint8_t DIR_WEST = 3;

extern const std::array<std::int8_t, 4> dir_dx;
extern const std::array<std::int8_t, 4> dir_dy;
extern const std::array<std::uint8_t, 4> dir_opposite;

constexpr int MAZE_SIZE = 10;
constexpr int CELL_TILES = 6;
constexpr int CELL_STACK_ENTRIES = 200;

// Passage bits of the walk, cell (cx, cy) at cy * 10 + cx; bit d open towards direction d.
extern std::array<std::uint8_t, MAZE_SIZE * MAZE_SIZE> maze_cells;
// The walk's path from the start: column in the low byte, row in the high byte.
extern std::array<std::uint16_t, CELL_STACK_ENTRIES> cell_stack;

extern std::int16_t player_start_x;
extern std::int16_t player_start_y;
extern std::int16_t exit_tile_x;
extern std::int16_t exit_tile_y;

void generate_level();

}  // namespace vosk
