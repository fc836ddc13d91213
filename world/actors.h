// The actor table (slot 0 the player, fifteen wanderers), placement, movement with wall and actor
// collision, and the in-view test.
#pragma once

#include <array>
#include <cstdint>

namespace vosk {

constexpr std::uint8_t ACTOR_PLAYER = 0;
constexpr std::uint8_t ACTOR_WANDERER = 1;
constexpr std::uint8_t ACTOR_FREE = 255;
constexpr int ACTOR_SLOTS = 16;

struct actor {
    std::uint8_t kind;
    std::int16_t x;
    std::int16_t y;
    std::int16_t prev_x;
    std::int16_t prev_y;
    std::int16_t vx;
    std::int16_t vy;
    std::uint8_t facing;
    std::uint8_t frame;
    std::uint8_t anim_tick;
};

extern std::array<actor, ACTOR_SLOTS> actors;
extern actor* player;

void clear_actors();
void place_wanderers(std::uint8_t set_prev);
void move_actor(actor& a, std::int16_t dx, std::int16_t dy);
bool actor_in_view(std::int16_t x, std::int16_t y);
// Whether a 16 x 16 box at pixel (x, y) covers a solid tile.
bool box_hits_wall(int x, int y);

}  // namespace vosk
