#include "shell/trace.h"

#include <algorithm>

#include "devices/keyboard.h"
#include "devices/sound.h"
#include "shell/camera.h"
#include "shell/game_state.h"
#include "world/actors.h"
#include "world/behaviour.h"
#include "world/map.h"
#include "world/maze.h"
#include "world/random.h"

namespace vosk {

namespace {

TraceListener* trace_listener = nullptr;

// In the order of StateSnapshot::kInputFlagNames.
const std::array<const std::uint8_t*, 13> input_flags = {
    &running,   &pan_up,     &pan_down,  &pan_left,     &pan_right, &move_up,   &move_down,
    &move_left, &move_right, &speed_key, &action_latch, &any_key,   &ghost_mode};

ActorSnapshot snapshot_actor(const actor& a) {
    return {a.kind, a.x, a.y, a.prev_x, a.prev_y, a.vx, a.vy, a.facing, a.frame, a.anim_tick};
}

}  // namespace

void set_trace_listener(TraceListener* listener) {
    trace_listener = listener;
}

StateSnapshot snapshot_state() {
    StateSnapshot s{};
    s.level_number = level_number;
    s.level_clear_state = level_clear_state;
    s.caught_state = caught_state;
    s.fade_state = fade_state;
    s.actors_enabled = actors_enabled;
    s.frame_counter = frame_counter;
    s.camera_idle_frames = camera_idle_frames;
    s.camera_tile_x = camera_tile_x;
    s.camera_tile_y = camera_tile_y;
    s.fine_scroll_x = fine_scroll_x;
    s.fine_scroll_y = fine_scroll_y;
    s.items_collected = items_collected;
    s.rng = random_state;
    s.player_start_x = player_start_x;
    s.player_start_y = player_start_y;
    s.exit_tile_x = exit_tile_x;
    s.exit_tile_y = exit_tile_y;
    for (std::size_t i = 0; i < input_flags.size(); ++i) s.input_flags[i] = *input_flags[i];
    s.sound_name = sound_seq_name();
    s.sound_index = sound_seq_index();
    std::transform(actors.begin(), actors.end(), s.actors.begin(), snapshot_actor);
    std::copy(level_map.begin(), level_map.end(), s.map.begin());
    return s;
}

void trace_level_populated() {
    if (trace_listener != nullptr) trace_listener->on_level_populated();
}

void trace_frame_pass() {
    if (trace_listener != nullptr) trace_listener->on_frame_pass();
}

}  // namespace vosk
