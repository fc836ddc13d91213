// The camera: follows the player, answers the pan keys, keeps inside the maze and rebuilds the
// hidden page with a scroll blit plus the newly exposed tile column and row.
#pragma once

#include <cstdint>

#include "shell/state.h"

namespace vosk {

// Where the camera starts on every level: mid-map, from where it glides to the player.
constexpr std::int16_t PLAY_CAMERA_TILE = 32;
// The camera tile stays within these (from 0), so the page (21 x 13 tiles) ends at map column and
// row 60, the last of the maze.
constexpr std::int16_t MAX_TILE_X = 40;
constexpr std::int16_t MAX_TILE_Y = 48;
// Even passes without a pan key before the camera follows the player again.
constexpr std::int16_t FOLLOW_AFTER_IDLE = 20;

void camera_step();

}  // namespace vosk
