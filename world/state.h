// Every variable of the maze world, once: the map, the maze walk, the actor table, the level's
// start and exit, the item count and the random generator (how the list works:
// base/state_list.h). The types the list needs live here too.
#pragma once

#include <array>
#include <cstdint>

#include "base/state_list.h"

namespace vosk {

constexpr int MAP_SIZE = 64;
constexpr int MAP_CELLS = MAP_SIZE * MAP_SIZE;
constexpr int MAZE_SIZE = 10;
constexpr int CELL_STACK_ENTRIES = 200;
constexpr int ACTOR_SLOTS = 16;
constexpr int ITEMS_PER_LEVEL = 10;

// The codes a map cell holds. Code 0 draws nothing; code c draws sheet tile c - 1. They live
// beside the map, so that the title picture (data/) and the map drawing (video/) read them
// without reaching up into the world's operations.
constexpr std::uint8_t TILE_NONE = 0;
constexpr std::uint8_t TILE_EXIT = 81;
constexpr std::uint8_t TILE_WALL_BASE = 98;
constexpr std::uint8_t TILE_SHADE_E = 102;
constexpr std::uint8_t TILE_SHADE_E_NE = 118;
constexpr std::uint8_t TILE_SHADE_N_E = 120;
constexpr std::uint8_t TILE_FLOOR = 122;
constexpr std::uint8_t TILE_SHADE_NE = 150;
constexpr std::uint8_t TILE_SHADE_N_NE = 152;
constexpr std::uint8_t TILE_SHADE_N = 153;
constexpr std::uint8_t TILE_ITEM = 162;
constexpr std::uint8_t TILE_MARKER = 163;

// An actor's fields in order; the trace shows them in this order too.
// clang-format off
#define VOSK_ACTOR_FIELDS(FIELD) \
    FIELD(kind,      std::uint8_t) \
    FIELD(x,         std::int16_t) \
    FIELD(y,         std::int16_t) \
    FIELD(prev_x,    std::int16_t) \
    FIELD(prev_y,    std::int16_t) \
    FIELD(vx,        std::int16_t) \
    FIELD(vy,        std::int16_t) \
    FIELD(facing,    std::uint8_t) \
    FIELD(frame,     std::uint8_t) \
    FIELD(anim_tick, std::uint8_t)
// clang-format on

#define VOSK_MEMBER(name, type) type name;
struct actor {
    VOSK_ACTOR_FIELDS(VOSK_MEMBER)
    bool operator==(const actor&) const = default;
};
#undef VOSK_MEMBER

// f(name, field) for each field of an actor, or of anything with the same field names.
template <typename Record, typename F>
void visit_actor_fields(Record& record, F&& f) {
#define VOSK_VISIT_FIELD(name, type) f(#name, record.name);
    VOSK_ACTOR_FIELDS(VOSK_VISIT_FIELD)
#undef VOSK_VISIT_FIELD
}
template <typename F>
void visit_fields(actor& a, F&& f) {
    visit_actor_fields(a, f);
}
template <typename F>
void visit_fields(const actor& a, F&& f) {
    visit_actor_fields(a, f);
}

using LevelMap = std::array<std::uint8_t, MAP_CELLS>;
// Passage bits of the walk, cell (cx, cy) at cy * 10 + cx; bit d open towards direction d.
using MazeCells = std::array<std::uint8_t, MAZE_SIZE * MAZE_SIZE>;
// The walk's path from the start: column in the low byte, row in the high byte.
using CellStack = std::array<std::uint16_t, CELL_STACK_ENTRIES>;
using ActorTable = std::array<actor, ACTOR_SLOTS>;

}  // namespace vosk

// The map is loaded holding the title picture (data/title_picture.h); `player` is null or points
// at a slot of the actor table.
// clang-format off
#define VOSK_WORLD_STATE(VALUE, POINTER)                                                         \
    VALUE(level_map,       LevelMap,      title_picture)                                         \
    VALUE(wall_code,       std::uint8_t,  0)                                                     \
    VALUE(maze_cells,      MazeCells,     {})                                                    \
    VALUE(cell_stack,      CellStack,     {})                                                    \
    VALUE(player_start_x,  std::int16_t,  0)                                                     \
    VALUE(player_start_y,  std::int16_t,  0)                                                     \
    VALUE(exit_tile_x,     std::int16_t,  0)                                                     \
    VALUE(exit_tile_y,     std::int16_t,  0)                                                     \
    VALUE(actors,          ActorTable,    {})                                                    \
    POINTER(player,        actor*,        nullptr, actor_slots)                                  \
    VALUE(items_collected, std::uint8_t,  0)                                                     \
    VALUE(random_state,    std::uint32_t, 0)
// clang-format on

namespace vosk {

VOSK_WORLD_STATE(VOSK_DECLARE_VALUE, VOSK_DECLARE_POINTER)

// What `player` points into.
inline constexpr PointerTable<actor, 1> actor_slots{{{{"actors", actors}}}};

}  // namespace vosk
