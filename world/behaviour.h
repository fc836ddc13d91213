// What the actors do every frame: steering, moving, wandering, items, the exit, markers,
// animation, and their erase and draw on the hidden page.
#pragma once

#include <cstdint>

#include "world/state.h"

namespace vosk {

constexpr std::int16_t PLAYER_SPEED = 2;
constexpr std::int16_t WANDER_SPEED = 2;

// Sheet tiles of the walk cycles: the player's three frames each way, the wanderer's two.
constexpr std::uint8_t PLAYER_WEST_FIRST = 36;
constexpr std::uint8_t PLAYER_WEST_LAST = 38;
constexpr std::uint8_t PLAYER_EAST_FIRST = 39;
constexpr std::uint8_t PLAYER_EAST_LAST = 41;
constexpr std::uint8_t WANDERER_WEST_FRAME = 52;
constexpr std::uint8_t WANDERER_EAST_FRAME = 54;

void steer_player();
void update_actors();
void erase_actors();
void draw_actors();

}  // namespace vosk
