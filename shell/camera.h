// The camera: follows the player, answers the pan keys, keeps inside the maze and rebuilds the
// hidden page with a scroll blit plus the newly exposed tile column and row.
#pragma once

#include <cstdint>

#include "shell/state.h"

namespace vosk {

// Where the camera starts on every level: mid-map, from where it glides to the player.
constexpr std::int16_t PLAY_CAMERA_TILE = 32;
// Even passes without a pan key before the camera follows the player again.
constexpr std::int16_t FOLLOW_AFTER_IDLE = 20;

void camera_step();

}  // namespace vosk
