// Shared pieces of the world tests: an independent model of the random generator, a plain floor
// map to build fixtures on, and a fresh actor table.
#pragma once

#include <cstdint>

#include "devices/keyboard.h"
#include "shell/game_state.h"
#include "world/actors.h"
#include "world/map.h"
#include "world/maze.h"

namespace world_test {

// The C standard's portable generator, worked in 64 bits and reduced modulo 2^32.
struct ReferenceRandom {
    std::uint64_t state;
    explicit ReferenceRandom(std::uint64_t seed) : state(seed) {}
    int draw() {
        state = (state * 1103515245ull + 12345ull) % 4294967296ull;
        return static_cast<int>(state / 65536 % 32768);
    }
};

inline void set_tile(int x, int y, std::uint8_t code) {
    vosk::level_map[y * vosk::MAP_SIZE + x] = code;
}
inline std::uint8_t tile_at(int x, int y) {
    return vosk::level_map[y * vosk::MAP_SIZE + x];
}

// Plain floor everywhere, walls of level 0.
inline void open_map() {
    vosk::level_map.fill(vosk::TILE_FLOOR);
    vosk::wall_code = vosk::TILE_WALL_BASE;
}

// The player in slot 0 at (x, y), every other slot free.
inline void only_player_at(int x, int y) {
    vosk::clear_actors();
    vosk::player = &vosk::actors[0];
    vosk::actor& p = vosk::actors[0];
    p.kind = vosk::ACTOR_PLAYER;
    p.x = p.prev_x = static_cast<std::int16_t>(x);
    p.y = p.prev_y = static_cast<std::int16_t>(y);
    p.facing = vosk::DIR_EAST;
    p.frame = 39;
    vosk::ghost_mode = 0;
    vosk::caught_state = 0;
}

inline vosk::actor& add_wanderer(int slot, int x, int y, int vx = 0, int vy = 0) {
    vosk::actor& w = vosk::actors[slot];
    w = vosk::actor{};
    w.kind = vosk::ACTOR_WANDERER;
    w.x = w.prev_x = static_cast<std::int16_t>(x);
    w.y = w.prev_y = static_cast<std::int16_t>(y);
    w.vx = static_cast<std::int16_t>(vx);
    w.vy = static_cast<std::int16_t>(vy);
    w.frame = 52;
    return w;
}

}  // namespace world_test
