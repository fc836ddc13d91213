// A saved state of a run at one retrace, and its file (docs/state-format.md).
//
// The game's variables tell all about it only at the top of a frame-loop pass, so a state is the
// last such point before its retrace (or power-on, before the first pass), the key bytes queued
// since, and the retrace: taking it back replays those few passes silently. The start point holds
// the whole machine and every game variable; the state also keeps the host's synthesizer as it
// stood at the state's retrace, so that the sound goes on sample for sample.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/sound/speaker_synth.h"
#include "host/state/slot_view.h"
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

// A key the player pressed or let go of: its set 1 bytes, queued together at a retrace.
struct RunKey {
    std::uint64_t retrace = 0;
    std::vector<std::uint8_t> bytes;
    bool down = true;
    bool operator==(const RunKey&) const = default;
};

// How the run a state belongs to began: the calendar seconds its clock was set to at power-on,
// and every key from power-on up to the state's retrace. A quick-save slot carries it, so that
// the run can be played again from power-on (a recording made after loading the slot names
// that clock and holds those keys).
struct RunOrigin {
    std::int64_t calendar_seconds = 0;
    std::vector<RunKey> keys;
    bool operator==(const RunOrigin&) const = default;
};

struct SavedState {
    ReplayStart start;
    // Queued after the start, up to and including the state's retrace, oldest first.
    std::vector<QueuedByte> keys;
    std::uint64_t retrace = 0;
    SpeakerSynth::State sound;
    std::optional<RunOrigin> origin = std::nullopt;  // in a slot's state; none in a bare state
    std::optional<SlotView> view = std::nullopt;     // in a slot's state saved with its picture
    bool operator==(const SavedState&) const = default;
};

constexpr std::uint16_t kStateFormatVersion = 1;

// How the sections are written into the file's zlib stream: compressed (the files a player keeps),
// or in stored blocks (states a frontend keeps in memory by the hundred and compresses itself).
// Both read back the same; a file is either.
enum class StateCompression { deflate, stored };

std::vector<std::uint8_t> encode_state(const ReplayStart& start, std::span<const QueuedByte> keys,
                                       std::uint64_t retrace, const SpeakerSynth::State& sound,
                                       StateCompression compression = StateCompression::deflate,
                                       const RunOrigin* origin = nullptr,
                                       const SlotView* view = nullptr);
inline std::vector<std::uint8_t> encode_state(
    const SavedState& state, StateCompression compression = StateCompression::deflate) {
    return encode_state(state.start, state.keys, state.retrace, state.sound, compression,
                        state.origin ? &*state.origin : nullptr,
                        state.view ? &*state.view : nullptr);
}

// A state from outside the run (a quick-save slot, a state file the player brings, a frontend's
// buffer) is taken back in a window, the page or the core only when its silent replay is short:
// at most this many retraces, about a quarter of a second at the release build's 4,000 times real
// time. A state the game saved replays from its last start point, a second or so of play (or from
// power-on while the title and level screens wait, which replays far faster than play); one that
// stands further from its start point was made to hang the player, or waited a quarter of an hour
// on the title screen.
constexpr std::uint64_t kLongestOutsideReplay = std::uint64_t{1} << 16;
// The retraces taking `state` back replays silently.
inline std::uint64_t replay_length(const SavedState& state) {
    return state.retrace - state.start.machine.retraces;
}
// Throws StateError when taking `state` back would replay more than kLongestOutsideReplay.
void refuse_long_replay(const SavedState& state);

// The largest state file the format allows: its header and the largest payload, in stored
// blocks (the worst a zlib stream can do). A reader takes no more than this from any file.
extern const std::size_t kLargestStateFile;
// Checks everything (magic, versions, checksum, zlib, every section and value) before it returns;
// throws StateError with a one-line reason otherwise.
SavedState decode_state(std::span<const std::uint8_t> bytes);

// This program's version, as its state files name it.
std::string_view program_version();

// A state file another version of the program wrote (or this one): what it still gives to play
// its run again from power-on. Only the header, the RTRC section and the RUN section must be
// readable; the rest is read too where this program can. Throws StateError (not a state, corrupt,
// or no RUN section: "it carries no keys from power-on to replay").
struct OlderState {
    std::string program_version;
    std::uint64_t retrace = 0;
    RunOrigin origin;
    std::optional<SavedState> state;  // the whole state, where its sections are this program's
};
OlderState decode_older_state(std::span<const std::uint8_t> bytes);

}  // namespace host
