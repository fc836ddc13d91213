#include "world/behaviour.h"

#include "data/sequences.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "screens/glyphs.h"
#include "shell/state.h"
#include "video/sprite.h"
#include "video/tiles.h"
#include "world/actors.h"
#include "world/map.h"
#include "world/maze.h"
#include "world/random.h"

namespace vosk {

namespace {

constexpr int CENTRE = TILE_SIZE / 2;
// The player's centre must be this far inside the exit tile on both axes (both ends included).
constexpr int EXIT_WINDOW_FIRST = 4;
constexpr int EXIT_WINDOW_LAST = 11;
constexpr int TURN_CHANCE = 1000;
constexpr int TURN_DRAW = 79;

constexpr std::uint8_t PLAYER_FRAME_UPDATES = 3;
constexpr std::uint8_t WANDERER_FRAME_UPDATES = 5;

struct Heading {
    std::int16_t vx;
    std::int16_t vy;
    bool turns_sideways;
};

// Indexed by direction; north and south keep the facing the wanderer had.
constexpr std::array<Heading, 4> wander_headings = {{
    {0, -WANDER_SPEED, false},
    {WANDER_SPEED, 0, true},
    {0, WANDER_SPEED, false},
    {-WANDER_SPEED, 0, true},
}};

void face(actor& a, std::uint8_t facing, std::uint8_t first_frame) {
    if (a.facing == facing) return;
    a.facing = facing;
    a.frame = first_frame;
    a.anim_tick = 0;
}

void turn_wanderer(actor& a) {
    const int d = random_draw() % 4;
    const Heading& heading = wander_headings[d];
    a.vx = heading.vx;
    a.vy = heading.vy;
    if (heading.turns_sideways) a.facing = static_cast<std::uint8_t>(d);
}

void take_item(int tile_x, int tile_y) {
    sound_seq = seq_pickup.data();
    write_map_code(tile_x, tile_y, TILE_FLOOR);
    ++items_collected;
    if (items_collected == ITEMS_PER_LEVEL) sound_seq = seq_all_items.data();
    draw_item_counter();
}

bool centre_in_exit_window(int centre, int tile) {
    const int tile_left = tile * TILE_SIZE;
    return centre >= tile_left + EXIT_WINDOW_FIRST && centre <= tile_left + EXIT_WINDOW_LAST;
}

// The four corners in order; a tile under two corners is looked at twice, so an item taken at
// the first reads as floor at the next. Corners outside the map see no tile.
void check_corners(const actor& a) {
    const int corners[4][2] = {
        {a.x, a.y}, {a.x + BOX_LAST, a.y}, {a.x, a.y + BOX_LAST}, {a.x + BOX_LAST, a.y + BOX_LAST}};
    for (const auto& corner : corners) {
        const int tile_x = corner[0] >> TILE_SHIFT;
        const int tile_y = corner[1] >> TILE_SHIFT;
        const std::uint8_t code = read_map_code(tile_x, tile_y);
        if (code == TILE_ITEM) {
            take_item(tile_x, tile_y);
        } else if (code == TILE_EXIT && centre_in_exit_window(a.x + CENTRE, tile_x) &&
                   centre_in_exit_window(a.y + CENTRE, tile_y)) {
            level_clear_state = 1;
        }
    }
}

void toggle_marker(const actor& a) {
    const int tile_x = (a.x + CENTRE) >> TILE_SHIFT;
    const int tile_y = (a.y + CENTRE) >> TILE_SHIFT;
    const std::uint8_t code = read_map_code(tile_x, tile_y);
    if (code == TILE_FLOOR) write_map_code(tile_x, tile_y, TILE_MARKER);
    if (code == TILE_MARKER) write_map_code(tile_x, tile_y, TILE_FLOOR);
    sound_seq = seq_marker.data();
    action_latch = 0;
}

// The velocity drives the walk cycle, so pushing against a wall walks on the spot.
void animate_player(actor& a) {
    if (a.vx != 0 || a.vy != 0) ++a.anim_tick;
    if (a.anim_tick < PLAYER_FRAME_UPDATES) return;
    a.anim_tick = 0;
    ++a.frame;
    if (a.facing == DIR_WEST && a.frame > PLAYER_WEST_LAST) a.frame = PLAYER_WEST_FIRST;
    if (a.facing != DIR_WEST && a.frame > PLAYER_EAST_LAST) a.frame = PLAYER_EAST_FIRST;
}

void animate_wanderer(actor& a) {
    ++a.anim_tick;
    if (a.anim_tick < WANDERER_FRAME_UPDATES) return;
    a.anim_tick = 0;
    const std::uint8_t first = a.facing == DIR_WEST ? WANDERER_WEST_FRAME : WANDERER_EAST_FRAME;
    a.frame = static_cast<std::uint8_t>(a.frame == first ? first + 1 : first);
}

void redraw_map_tile(int column, int row) {
    const auto code = static_cast<std::uint8_t>(read_map_code(column, row) - 1);
    copy_cached_tile(static_cast<std::int16_t>((column - camera_tile_x) * TILE_SIZE),
                     static_cast<std::int16_t>((row - camera_tile_y) * TILE_SIZE), code);
}

}  // namespace

void steer_player() {
    std::int16_t vx = 0;
    std::int16_t vy = 0;
    if (move_left != 0) {
        vx = -PLAYER_SPEED;
        face(*player, DIR_WEST, PLAYER_WEST_FIRST);
    }
    if (move_right != 0) {
        vx = PLAYER_SPEED;
        face(*player, DIR_EAST, PLAYER_EAST_FIRST);
    }
    if (move_up != 0) vy = -PLAYER_SPEED;
    if (move_down != 0) vy = PLAYER_SPEED;
    if (speed_key != 0) {
        vx = static_cast<std::int16_t>(vx * 2);
        vy = static_cast<std::int16_t>(vy * 2);
    }
    player->vx = vx;
    player->vy = vy;
}

void update_actors() {
    for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
        actor& a = actors[slot];
        if (a.kind == ACTOR_FREE) continue;
        a.prev_x = a.x;
        a.prev_y = a.y;
        move_actor(a, a.vx, a.vy);
        const bool moved = a.x != a.prev_x || a.y != a.prev_y;
        if (slot != 0) {
            // The chance draw is taken only after a real step.
            if (!moved || random_draw() % TURN_CHANCE == TURN_DRAW) turn_wanderer(a);
        } else {
            if (moved) check_corners(a);
            if (action_latch != 0) toggle_marker(a);
        }
        if (a.kind == ACTOR_PLAYER) animate_player(a);
        if (a.kind == ACTOR_WANDERER) animate_wanderer(a);
    }
}

// Copies back from the tile cache only the tiles under each previous box, from the map as it is
// now, so a tile changed by this update shows at once.
void erase_actors() {
    for (const actor& a : actors) {
        if (a.kind == ACTOR_FREE || !actor_in_view(a.prev_x, a.prev_y)) continue;
        const int c0 = a.prev_x >> TILE_SHIFT;
        const int r0 = a.prev_y >> TILE_SHIFT;
        const int c1 = (a.prev_x + BOX_LAST) >> TILE_SHIFT;
        const int r1 = (a.prev_y + BOX_LAST) >> TILE_SHIFT;
        redraw_map_tile(c0, r0);
        if (c1 != c0) redraw_map_tile(c1, r0);
        if (r1 != r0) redraw_map_tile(c0, r1);
        if (c1 != c0 && r1 != r0) redraw_map_tile(c1, r1);
    }
}

// Slot 0 last: the player is drawn over every wanderer.
void draw_actors() {
    for (int slot = ACTOR_SLOTS - 1; slot >= 0; --slot) {
        const actor& a = actors[slot];
        if (a.kind == ACTOR_FREE || !actor_in_view(a.x, a.y)) continue;
        draw_sprite(static_cast<std::int16_t>(a.x - camera_px_x),
                    static_cast<std::int16_t>(a.y - camera_px_y), a.frame);
    }
}

}  // namespace vosk
