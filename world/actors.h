// The actor table (slot 0 the player, fifteen wanderers), placement, movement with wall and actor
// collision, and the in-view test.
#pragma once

#include <cstdint>

#include "data/tile_sheet.h"
#include "world/state.h"

namespace vosk {

constexpr std::uint8_t ACTOR_PLAYER = 0;
constexpr std::uint8_t ACTOR_WANDERER = 1;
constexpr std::uint8_t ACTOR_FREE = 255;
// An actor is a box of one tile, at (x, y) in map pixels; it covers x .. x + BOX_LAST.
constexpr int BOX_LAST = TILE_SIZE - 1;

void clear_actors();
void place_wanderers(std::uint8_t set_prev);
void move_actor(actor& a, std::int16_t dx, std::int16_t dy);
bool actor_in_view(std::int16_t x, std::int16_t y);
// Whether a 16 x 16 box at pixel (x, y) covers a solid tile.
bool box_hits_wall(int x, int y);

}  // namespace vosk
