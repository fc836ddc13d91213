// Another version's state played again by this program, from power-on through the keys it
// carries (decode_older_state): what the replay led to, and how long one is expected to take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/state/saved_state.h"

namespace host {

struct OlderReplay {
    enum class Outcome {
        same,          // the file's own state, reached again
        not_compared,  // the file's retrace reached; its sections are another layout's
        elsewhere,     // the same keys led to another game (the rules changed since)
        ended_early,   // the game ended before the file's retrace
    };
    Outcome outcome = Outcome::ended_early;
    // At the file's retrace, with the file's run origin; none when the game ended before.
    std::optional<SavedState> state;
    std::uint64_t ended_at = 0;  // the retrace the replay stopped at
    double seconds = 0;          // how long it took
};

// How fast a run is played again from power-on, for the estimate a player is given: the release
// build played bench/data/long_walk.keys (60,003 retraces, 14 minutes of walking) headless in
// 0.3 s on a busy 15-core machine, some 200,000 retraces a second, or 21 ms a minute of play.
// The page (WebAssembly in Chromium) took 1.3 s for ten minutes of the same walk: some 32,000 a
// second.
#ifdef __EMSCRIPTEN__
constexpr double kReplayedRetracesPerSecond = 32'000;
#else
constexpr double kReplayedRetracesPerSecond = 200'000;
#endif

// A window or the page stands still while it replays; it offers no replay the estimate puts
// above three seconds (some two hours and twenty minutes of play in the window, twenty-three in the
// page). A headless run, or a window started with --replay-old-state, replays any length.
constexpr std::uint64_t kLongestOfferedReplay =
    static_cast<std::uint64_t>(3 * kReplayedRetracesPerSecond);

// "under 0.1 s", "1.3 s".
std::string replay_estimate(std::uint64_t retraces);

// The program version that wrote a state file, when its header can be read; nullopt for what is
// no state (or a corrupt one).
std::optional<std::string> state_program_version(std::span<const std::uint8_t> bytes);

// Whether the file is a state another version of the program wrote.
bool made_by_another_version(std::span<const std::uint8_t> bytes);

}  // namespace host
