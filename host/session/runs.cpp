#include "host/session/runs.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/errors.h"
#include "host/base/input_file.h"
#include "host/session/session.h"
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
    if (how == nullptr || std::string_view(how) == "wide") return;
    if (std::string_view(how) != "bytes") {
        throw UsageError("MRVOSK_STRING_MOVES: expected 'wide' or 'bytes', got " +
                         quoted_input(how));
    }
    pc.set_string_moves(platform::Pc::StringMoves::ByteLoop);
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
        throw refuse(error.what());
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
