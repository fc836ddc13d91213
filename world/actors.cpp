#include "world/actors.h"

#include <limits>

#include "devices/keyboard.h"
#include "shell/state.h"
#include "video/tiles.h"
#include "world/behaviour.h"
#include "world/map.h"
#include "world/random.h"

namespace vosk {

namespace {

constexpr int VIEW_LAST_COLUMN = PAGE_TILE_COLUMNS - 1;
constexpr int VIEW_LAST_ROW = PAGE_TILE_ROWS - 1;
// A wanderer starts out heading south.
constexpr std::int16_t WANDERER_START_VY = WANDER_SPEED;
constexpr int POSITION_MAX = std::numeric_limits<std::int16_t>::max();

bool boxes_overlap(int ax, int ay, int bx, int by) {
    return bx <= ax + BOX_LAST && bx + BOX_LAST >= ax && by <= ay + BOX_LAST && by + BOX_LAST >= ay;
}

}  // namespace

// The one, two or four tiles under a box at (x, y).
bool box_hits_wall(int x, int y) {
    const auto c = static_cast<std::int16_t>(x >> TILE_SHIFT);
    const auto r = static_cast<std::int16_t>(y >> TILE_SHIFT);
    const auto c1 = static_cast<std::int16_t>(c + 1);
    const auto r1 = static_cast<std::int16_t>(r + 1);
    const bool straddles_x = (x & (TILE_SIZE - 1)) != 0;
    const bool straddles_y = (y & (TILE_SIZE - 1)) != 0;
    return tile_is_solid(c, r) || (straddles_x && tile_is_solid(c1, r)) ||
           (straddles_y && tile_is_solid(c, r1)) ||
           (straddles_x && straddles_y && tile_is_solid(c1, r1));
}

namespace {

// A step that would leave 0..32767 is dropped whole. Below 0 that is the map's top and left
// edge; above 32767 it only matters to a ghost walking off to the right or bottom for ever, whose
// coordinate would otherwise wrap negative in 16 bits.
int clamp_step(int position, int step) {
    const int target = position + step;
    return target < 0 || target > POSITION_MAX ? 0 : step;
}

bool is_catch(const actor& a, const actor& other) {
    return (&a == player || &other == player) && ghost_mode == 0;
}

}  // namespace

void clear_actors() {
    for (actor& a : actors) {
        a = actor{};
        a.kind = ACTOR_FREE;
    }
}

void place_wanderers(std::uint8_t set_prev) {
    for (int slot = ACTOR_SLOTS - 1; slot >= 1; --slot) {
        actor& a = actors[slot];
        a.kind = ACTOR_WANDERER;
        do {
            a.x = static_cast<std::int16_t>((random_draw() % MAP_SIZE) * TILE_SIZE);
            a.y = static_cast<std::int16_t>((random_draw() % MAP_SIZE) * TILE_SIZE);
            if (set_prev != 0) {
                a.prev_x = a.x;
                a.prev_y = a.y;
            }
        } while (tile_is_solid(static_cast<std::int16_t>(a.x / TILE_SIZE),
                               static_cast<std::int16_t>(a.y / TILE_SIZE)));
        a.frame = WANDERER_WEST_FRAME;
        a.vx = 0;
        a.vy = WANDERER_START_VY;
    }
}

void move_actor(actor& a, std::int16_t step_x, std::int16_t step_y) {
    const int x = a.x;
    const int y = a.y;
    int dx = clamp_step(x, step_x);
    int dy = clamp_step(y, step_y);
    const bool ghost = &a == player && ghost_mode != 0;
    if (!ghost && (dx != 0 || dy != 0)) {
        // Each axis on its own, the vertical first: a blocked axis stops, the other may go on.
        if (box_hits_wall(x, y + dy)) dy = 0;
        if (box_hits_wall(x + dx, y + dy)) dx = 0;
        for (const actor& other : actors) {
            if (dx == 0 && dy == 0) break;
            if (&other == &a || other.kind == ACTOR_FREE) continue;
            if (boxes_overlap(x, y + dy, other.x, other.y)) {
                if (is_catch(a, other)) {
                    caught_state = 1;
                    break;
                }
                dy = 0;
            }
            if (boxes_overlap(x + dx, y + dy, other.x, other.y)) {
                if (is_catch(a, other)) {
                    caught_state = 1;
                    break;
                }
                dx = 0;
            }
        }
    }
    a.x = static_cast<std::int16_t>(x + dx);
    a.y = static_cast<std::int16_t>(y + dy);
}

bool actor_in_view(std::int16_t x, std::int16_t y) {
    return x >> TILE_SHIFT >= camera_tile_x &&
           (x + BOX_LAST) >> TILE_SHIFT <= camera_tile_x + VIEW_LAST_COLUMN &&
           y >> TILE_SHIFT >= camera_tile_y &&
           (y + BOX_LAST) >> TILE_SHIFT <= camera_tile_y + VIEW_LAST_ROW;
}

}  // namespace vosk
