// A read-only look at the game's state for the headless trace. The host registers a listener; the
// game calls it after every level population and at the top of every frame-loop pass.
#pragma once

#include <array>
#include <cstdint>

#include "devices/state.h"
#include "world/state.h"

namespace vosk {

// An actor's fields as numbers, under the actor's own field names and in its order.
#define VOSK_INT_MEMBER(name, type) int name;
struct ActorSnapshot {
    VOSK_ACTOR_FIELDS(VOSK_INT_MEMBER)
};
#undef VOSK_INT_MEMBER

// The game's variables a trace record shows under their own names, each as a number.
// clang-format off
#define VOSK_TRACED_VARIABLES(X)                                                                 \
    X(level_number) X(level_clear_state) X(caught_state) X(fade_state) X(actors_enabled)         \
    X(frame_counter) X(camera_idle_frames)                                                       \
    X(camera_tile_x) X(camera_tile_y) X(fine_scroll_x) X(fine_scroll_y)                          \
    X(items_collected) X(player_start_x) X(player_start_y) X(exit_tile_x) X(exit_tile_y)
// clang-format on

#define VOSK_INT_MEMBER(name) int name;
struct StateSnapshot {
    VOSK_TRACED_VARIABLES(VOSK_INT_MEMBER)
    std::uint32_t rng;  // random_state
    // The input flags, in the order of input_flag_names.
    std::array<int, INPUT_FLAG_COUNT> input_flags;
    const char* sound_name;  // null when no sequence plays
    int sound_index;
    std::array<ActorSnapshot, ACTOR_SLOTS> actors;
    std::array<std::uint8_t, MAP_CELLS> map;
};
#undef VOSK_INT_MEMBER

class TraceListener {
  public:
    virtual ~TraceListener() = default;
    virtual void on_level_populated() = 0;
    virtual void on_frame_pass() = 0;
};

void set_trace_listener(TraceListener* listener);
TraceListener* current_trace_listener();
StateSnapshot snapshot_state();

// Called by the game itself.
void trace_level_populated();
void trace_frame_pass();

}  // namespace vosk
