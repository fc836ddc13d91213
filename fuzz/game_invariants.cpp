/*
 * Reads the game's global state after a frame-loop pass and describes the first rule it finds
 * broken, or returns an empty string. The keyboard queue is judged first, then flags, state ranges
 * and actor slots, and last the player's position. The helpers keep nothing between calls; only
 * the ghost-mode permission carries over, so one GameInvariants object must follow a game from
 * pass to pass.
 */
#include "fuzz/game_invariants.h"

#include <cstdint>

#include "devices/keyboard.h"
#include "shell/camera.h"
#include "shell/game_state.h"
#include "world/actors.h"
#include "world/behaviour.h"
#include "world/map.h"
#include "world/maze.h"

namespace vosk_fuzz {
namespace {

constexpr int kMapPixels = vosk::MAP_SIZE * vosk::TILE_SIZE;

// The position is the box's top-left corner, so the furthest valid one is a tile short of the
// map's edge.
bool inside_map(const vosk::actor& a) {
    return a.x >= 0 && a.y >= 0 && a.x <= kMapPixels - vosk::TILE_SIZE &&
           a.y <= kMapPixels - vosk::TILE_SIZE;
}

// Both callers test inside_map first, so the walls are looked up only for a box on the map.
bool in_wall(const vosk::actor& a) {
    return vosk::box_hits_wall(a.x, a.y);
}

std::string flag_problem(const char* name, std::uint8_t value) {
    return value > 1 ? std::string(name) + " is " + std::to_string(value) : std::string();
}

// Every input flag and actors_enabled hold 0 or 1.
std::string check_flags() {
    for (std::size_t i = 0; i < vosk::INPUT_FLAG_COUNT; ++i) {
        std::string problem = flag_problem(vosk::input_flag_names[i], *vosk::input_flags[i]);
        if (!problem.empty()) return problem;
    }
    return flag_problem("actors_enabled", vosk::actors_enabled);
}

std::string check_states() {
    if (vosk::items_collected > 10)
        return "items_collected " + std::to_string(vosk::items_collected);
    if (vosk::level_clear_state > 3) return "level_clear_state out of range";
    if (vosk::caught_state > 2) return "caught_state out of range";
    if (vosk::fade_state > 3) return "fade_state out of range";
    if (vosk::camera_tile_x < 0 || vosk::camera_tile_x > 40 || vosk::camera_tile_y < 0 ||
        vosk::camera_tile_y > 48) {
        return "camera tile outside the map";
    }
    if (vosk::fine_scroll_x < 0 || vosk::fine_scroll_x > 16 || vosk::fine_scroll_y < 0 ||
        vosk::fine_scroll_y > 16) {
        return "fine scroll out of range";
    }
    const int exit_cell = vosk::exit_tile_y * vosk::MAP_SIZE + vosk::exit_tile_x;
    // The range test must stay ahead of the level_map read, which it guards.
    if (exit_cell < 0 || exit_cell >= vosk::MAP_CELLS ||
        vosk::level_map[exit_cell] != vosk::TILE_EXIT) {
        return "the exit tile does not hold the exit";
    }
    return {};
}

std::string check_actors() {
    if (vosk::player != &vosk::actors[0] || vosk::actors[0].kind != vosk::ACTOR_PLAYER) {
        return "slot 0 is not the player";
    }
    // The player's position is left to check(), since ghost mode may excuse it; a wanderer has no
    // such excuse.
    for (int slot = 1; slot < vosk::ACTOR_SLOTS; ++slot) {
        const vosk::actor& a = vosk::actors[slot];
        const std::string where = "slot " + std::to_string(slot);
        if (a.kind == vosk::ACTOR_FREE) continue;
        if (a.kind != vosk::ACTOR_WANDERER) return where + " holds kind " + std::to_string(a.kind);
        if (!inside_map(a)) return where + ": a wanderer left the map";
        if (in_wall(a)) return where + ": a wanderer is inside a wall";
    }
    return {};
}

}  // namespace

std::string GameInvariants::check(std::size_t queued_keys, std::size_t fed_since_last_pass) {
    // With 2 bytes fed and 3 still queued, at least one is from before the last pass.
    if (queued_keys > fed_since_last_pass) {
        return "keyboard bytes older than a pass still queued (" + std::to_string(queued_keys) +
               ")";
    }
    // All three run before the loop starts; their order only decides which problem is reported.
    for (const std::string& problem : {check_flags(), check_states(), check_actors()}) {
        if (!problem.empty()) return problem;
    }
    const vosk::actor& p = vosk::actors[0];
    const bool clear = inside_map(p) && !in_wall(p);
    if (vosk::ghost_mode == 1) ghost_allowed_ = true;
    if (clear) {
        // Standing clear renews or ends the permission: ghost mode switched off inside a wall is
        // tolerated until the player gets out, and re-entering without it is then reported.
        ghost_allowed_ = vosk::ghost_mode == 1;
    } else if (!ghost_allowed_) {
        return "the player is inside a wall or off the map without ghost mode";
    }
    return {};
}

}  // namespace vosk_fuzz
