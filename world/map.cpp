/*
 * Gives bounds-checked access to the row-major level map and tests cells for solidity.
 */
#include "world/map.h"

#include <algorithm>

namespace vosk {

const std::array<std::uint8_t, 5> solid_tiles = {98, 99, 100, 101, 23};

std::uint8_t read_map_code(int tile_x, int tile_y) {
    // Each axis is checked separately: column 64 of row 0 would otherwise read index 64, the first
    // cell of row 1.
    if (tile_x < 0 || tile_x >= MAP_SIZE || tile_y < 0 || tile_y >= MAP_SIZE) return TILE_NONE;
    return level_map[tile_y * MAP_SIZE + tile_x];
}

void write_map_code(int tile_x, int tile_y, std::uint8_t code) {
    if (tile_x < 0 || tile_x >= MAP_SIZE || tile_y < 0 || tile_y >= MAP_SIZE) return;
    level_map[tile_y * MAP_SIZE + tile_x] = code;
}

bool tile_is_solid(std::int16_t tile_x, std::int16_t tile_y) {
    const std::uint8_t code = read_map_code(tile_x, tile_y);
    // An outside cell arrives here as code 0, which the list lacks, giving false.
    return std::find(solid_tiles.begin(), solid_tiles.end(), code) != solid_tiles.end();
}

}  // namespace vosk
