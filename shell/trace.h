// A read-only look at the game's state for the headless trace. The host registers a listener; the
// game calls it after every level population and at the top of every frame-loop pass.
#pragma once

#include <array>
#include <cstdint>

namespace vosk {

struct ActorSnapshot {
    int kind, x, y, prev_x, prev_y, vx, vy, facing, frame, anim_tick;
};

struct StateSnapshot {
    int level_number, level_clear_state, caught_state, fade_state, actors_enabled;
    int frame_counter, camera_idle_frames;
    int camera_tile_x, camera_tile_y, fine_scroll_x, fine_scroll_y;
    int items_collected;
    std::uint32_t rng;
    int player_start_x, player_start_y, exit_tile_x, exit_tile_y;
    // Input flags, in the order of their names below.
    static constexpr std::array<const char*, 13> kInputFlagNames = {
        "running",      "pan_up",    "pan_down",  "pan_left",   "pan_right",
        "move_up",      "move_down", "move_left", "move_right", "speed_key",
        "action_latch", "any_key",   "ghost_mode"};
    std::array<int, 13> input_flags;
    const char* sound_name;  // null when no sequence plays
    int sound_index;
    std::array<ActorSnapshot, 16> actors;
    std::array<std::uint8_t, 4096> map;
};

class TraceListener {
  public:
    virtual ~TraceListener() = default;
    virtual void on_level_populated() = 0;
    virtual void on_frame_pass() = 0;
};

void set_trace_listener(TraceListener* listener);
StateSnapshot snapshot_state();

// Called by the game itself.
void trace_level_populated();
void trace_frame_pass();

}  // namespace vosk
