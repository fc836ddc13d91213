/*
 * Keeps one registered listener, forwards the game's two trace events to it, and copies the game's
 * variables into a StateSnapshot on request. The events carry no state, so a listener calls
 * snapshot_state itself.
 */
#include "shell/trace.h"

#include <algorithm>

#include "devices/sound.h"
#include "shell/state.h"

namespace vosk {

namespace {

// Not owned: a listener must be replaced, or cleared with null, before it is destroyed.
TraceListener* trace_listener = nullptr;

ActorSnapshot snapshot_actor(const actor& a) {
// One initialiser per field; the same list declares ActorSnapshot's members, so the order always
// matches.
#define VOSK_FIELD_OF_A(name, type) a.name,
    return {VOSK_ACTOR_FIELDS(VOSK_FIELD_OF_A)};
#undef VOSK_FIELD_OF_A
}

}  // namespace

void set_trace_listener(TraceListener* listener) {
    trace_listener = listener;
}

TraceListener* current_trace_listener() {
    return trace_listener;
}

StateSnapshot snapshot_state() {
    StateSnapshot s{};
#define VOSK_COPY(name) s.name = name;
    VOSK_TRACED_VARIABLES(VOSK_COPY)
#undef VOSK_COPY
    s.rng = random_state;
    std::transform(input_flags.begin(), input_flags.end(), s.input_flags.begin(),
                   [](const std::uint8_t* flag) { return *flag; });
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
