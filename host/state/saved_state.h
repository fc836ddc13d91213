// A saved state of a run at one retrace, and its file (docs/state-format.md).
//
// The game's variables tell all about it only at the top of a frame-loop pass, so a state is the
// last such point before its retrace (or power-on, before the first pass), the key bytes queued
// since, and the retrace: taking it back replays those few passes silently. The start point holds
// the whole machine and every game variable; the state also keeps the host's synthesizer as it
// stood at the state's retrace, so that the sound goes on sample for sample.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/sound/speaker_synth.h"
#include "host/state/state_error.h"
#include "platform/machine_state.h"

namespace host {

// Where a state's replay starts.
enum class StartPoint : std::uint8_t { power_on = 0, frame_loop_top = 1 };

struct ReplayStart {
    StartPoint point = StartPoint::power_on;
    platform::PcState machine;
    std::vector<std::uint8_t> game;  // host/state/game_variables.h
    bool operator==(const ReplayStart&) const = default;
};

// A byte the host queued into the keyboard at a retrace.
struct QueuedByte {
    std::uint64_t retrace = 0;
    std::uint8_t byte = 0;
    bool operator==(const QueuedByte&) const = default;
};

struct SavedState {
    ReplayStart start;
    // Queued after the start, up to and including the state's retrace, oldest first.
    std::vector<QueuedByte> keys;
    std::uint64_t retrace = 0;
    SpeakerSynth::State sound;
    bool operator==(const SavedState&) const = default;
};

constexpr std::uint16_t kStateFormatVersion = 1;

// How the sections are written into the file's zlib stream: compressed (the files a player keeps),
// or in stored blocks (states a frontend keeps in memory by the hundred and compresses itself).
// Both read back the same; a file is either.
enum class StateCompression { deflate, stored };

std::vector<std::uint8_t> encode_state(const ReplayStart& start, std::span<const QueuedByte> keys,
                                       std::uint64_t retrace, const SpeakerSynth::State& sound,
                                       StateCompression compression = StateCompression::deflate);
inline std::vector<std::uint8_t> encode_state(
    const SavedState& state, StateCompression compression = StateCompression::deflate) {
    return encode_state(state.start, state.keys, state.retrace, state.sound, compression);
}
// Checks everything (magic, versions, checksum, zlib, every section and value) before it returns;
// throws StateError with a one-line reason otherwise.
SavedState decode_state(std::span<const std::uint8_t> bytes);

}  // namespace host
