// What the actors do every frame: steering, moving, wandering, items, the exit, markers,
// animation, and their erase and draw on the hidden page.
#pragma once

#include <cstdint>

namespace vosk {

constexpr std::int16_t PLAYER_SPEED = 2;
constexpr std::int16_t WANDER_SPEED = 2;

extern std::uint8_t items_collected;

void steer_player();
void update_actors();
void erase_actors();
void draw_actors();

}  // namespace vosk
