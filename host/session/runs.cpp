#include "host/session/runs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/errors.h"
#include "host/base/input_file.h"
#include "host/session/replay_older.h"
#include "host/session/session.h"
#include "host/state/older_replay.h"
#include "host/state/saved_state.h"

namespace host {
namespace {

void set_calendar(const Options& options, platform::Pc& pc) {
    if (options.calendar_time) pc.set_calendar_base(*options.calendar_time);
}

// MRVOSK_STRING_MOVES=bytes makes the machine run every string move as the plain loop of
// single reads and writes; a test runs the game both ways and compares every output.
void choose_string_moves(platform::Pc& pc) {
    const char* how = std::getenv("MRVOSK_STRING_MOVES");
    // Unset means the same as "wide": the machine's own mode is left alone.
    if (how == nullptr || std::string_view(how) == "wide") return;
    if (std::string_view(how) != "bytes") {
        throw UsageError("MRVOSK_STRING_MOVES: expected 'wide' or 'bytes', got " +
                         quoted_input(how));
    }
    pc.set_string_moves(platform::Pc::StringMoves::ByteLoop);
}

std::string play_time(std::uint64_t retraces) {
    const auto seconds = static_cast<std::uint64_t>(static_cast<double>(retraces) *
                                                    platform::timeline::kDotsPerFrame /
                                                    platform::timeline::kDotClockHz);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

// A state of another version of the program: its run played again by this one, from power-on
// on the run's clock through the keys it carries, to the state's retrace. Where the file's
// state can be read here too, the two are compared: a game whose rules changed since leads
// elsewhere, and the player is told so. The file itself is only ever read.
SavedState replay_file_state(const std::string& path, const OlderState& older) {
    const std::string named = quoted_input(path);
    std::fprintf(stderr,
                 "mrvosk: %s was saved by mrvosk %s; replaying its %s of play (%llu retraces) "
                 "from power-on, about %s\n",
                 named.c_str(), older.program_version.c_str(), play_time(older.retrace).c_str(),
                 static_cast<unsigned long long>(older.retrace),
                 replay_estimate(older.retrace).c_str());
    const OlderReplay replay = replay_older_state(older);
    if (!replay.state) {
        throw UsageError("cannot load state " + named + ": its replay ended at retrace " +
                         std::to_string(replay.ended_at) + ", before its retrace " +
                         std::to_string(older.retrace) +
                         " (the game's rules changed since); the file is kept as it was");
    }
    const char* outcome = "its sections are another version's, so it cannot be compared";
    if (replay.outcome == OlderReplay::Outcome::same) outcome = "the same state as the file's";
    if (replay.outcome == OlderReplay::Outcome::elsewhere) {
        outcome =
            "it leads elsewhere (the game's rules changed since): going on from the replay, the "
            "file is kept as it was";
    }
    std::fprintf(stderr, "mrvosk: replayed to retrace %llu in %.1f s: %s\n",
                 static_cast<unsigned long long>(older.retrace), replay.seconds, outcome);
    return *replay.state;
}

// A state this program cannot take as it is: one of another version is replayed with
// --replay-old-state, and offered without; anything else is refused with `error`.
SavedState older_start_state(const Options& options, const std::string& path,
                             const std::vector<std::uint8_t>& bytes, const StateError& error) {
    const auto refuse = [&](const std::string& reason) {
        return UsageError("cannot load state " + quoted_input(path) + ": " + reason);
    };
    std::optional<OlderState> older;
    try {
        older = decode_older_state(bytes);
    } catch (const StateError& older_error) {
        // Not another version's state, or one without its keys: the reason it was refused.
        if (options.replay_old_state &&
            std::string_view(older_error.what()).find("power-on") != std::string_view::npos) {
            throw refuse(std::string(error.what()) + ", and " + older_error.what());
        }
        throw refuse(error.what());
    }
    if (older->program_version == program_version()) throw refuse(error.what());
    if (!options.replay_old_state) {
        throw refuse(std::string(error.what()) +
                     " (--replay-old-state plays it again from power-on through its keys, " +
                     "about " + replay_estimate(older->retrace) + ")");
    }
    return replay_file_state(path, *older);
}

}  // namespace

KeyScript read_key_script(const Options& options) {
    if (!options.keys_path) return {};
    return load_key_script(*options.keys_path);
}

std::optional<SavedState> read_start_state(const Options& options) {
    if (!options.load_state_path) return std::nullopt;
    const std::string& path = *options.load_state_path;
    const auto refuse = [&](const std::string& reason) {
        return UsageError("cannot load state " + quoted_input(path) + ": " + reason);
    };
    const std::optional<std::vector<std::uint8_t>> bytes =
        read_at_most(path, "state", kLargestStateFile);
    if (!bytes) throw refuse("larger than any state");
    std::optional<SavedState> state;
    try {
        state = decode_state(*bytes);
    } catch (const StateError& error) {
        state = older_start_state(options, path, *bytes, error);
    }
    const std::uint64_t retrace = state->retrace;
    // The replay to the state's retrace counts against the limit as the run after it does.
    const std::optional<std::uint64_t> limit =
        options.max_retraces
            ? options.max_retraces
            : (options.headless ? std::optional(kDefaultHeadlessRetraceLimit) : std::nullopt);
    if (limit && retrace >= *limit) {
        throw refuse("it stands at retrace " + std::to_string(retrace) +
                     ", at or past the run's limit of " + std::to_string(*limit) +
                     " retraces (--max-retraces)");
    }
    // A window or the page would stand frozen for the replay; a headless run is bounded by its
    // limit alone.
    if (!options.headless) {
        try {
            refuse_long_replay(*state);
        } catch (const StateError& error) {
            throw refuse(error.what());
        }
    }
    const auto refuse_before = [&](const char* option, std::uint64_t wanted, bool at_too) {
        if (wanted < retrace || (at_too && wanted == retrace)) {
            throw UsageError(std::string(option) + " at " + std::to_string(wanted) +
                             ": the run starts after retrace " + std::to_string(retrace) +
                             " (its state)");
        }
    };
    for (const ShotRequest& shot : options.shots) refuse_before("--shot", shot.retrace, false);
    for (const StateSaveRequest& save : options.state_saves) {
        refuse_before("--save-state", save.retrace, false);
    }
    return state;
}

// Must run before the Session is built, whose constructor hands the calendar base to the key
// recording.
void prepare_machine(const Options& options, platform::Pc& pc) {
    set_calendar(options, pc);
    choose_string_moves(pc);
}

int run_headless(const Options& options, const ClipOpener& open_clip) {
    if (options.video_path && !open_clip) {
        throw UsageError("this mrvosk was built without video support");
    }
    KeyScript script = read_key_script(options);
    std::optional<SavedState> start = read_start_state(options);
    platform::Pc pc(platform::make_virtual_time());
    prepare_machine(options, pc);
    Session session(options, std::move(script), pc);
    if (options.video_path) {
        session.set_clip(open_clip({*options.video_path, options.video_scale.value_or(1)}));
    }
    if (start) session.load_state(std::move(*start));
    return session.run();
}

}  // namespace host
