#include "host/timeline/state_slots.h"

#include <cstdlib>

#include "host/base/errors.h"
#include "host/base/input_file.h"
#include "host/base/whole_file.h"
#include "host/input/key_script.h"
#include "host/state/older_replay.h"
#include "host/state/saved_state.h"

namespace host {

namespace fs = std::filesystem;

namespace {

RunOrigin origin_of(std::int64_t calendar_seconds, const KeyLog& keys) {
    RunOrigin origin{calendar_seconds, {}};
    for (const LoggedKey& key : keys.keys()) {
        origin.keys.push_back({key.retrace, key.bytes, key.down});
    }
    return origin;
}

KeyLog keys_of(const RunOrigin& origin) {
    KeyLog keys;
    for (const RunKey& key : origin.keys) keys.append({key.retrace, key.bytes, key.down});
    return keys;
}

// The keys file of a slot saved as a pair; without it the state still loads, and the recording
// then starts with it.
std::optional<KeyLog> keys_of_pair(const fs::path& path) {
    try {
        return KeyLog::from_script(load_key_script(path.string()));
    } catch (const UsageError&) {
        return std::nullopt;
    }
}

// A state file with its run's origin (none without `keys`), written whole at `path` (its folder
// made if need be). Throws RunError "cannot write 'PATH': reason".
void write_state_with_keys(const fs::path& path, const std::vector<std::uint8_t>& state,
                           const KeyLog* keys) {
    std::vector<std::uint8_t> file;
    try {
        file = state_with_keys(state, keys);
    } catch (const StateError& failure) {
        throw RunError("cannot write " + quoted_path(path.string()) + ": " + failure.what());
    }
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        throw RunError("cannot write " + quoted_path(path.string()) +
                       ": cannot make the folder: " + error.message());
    }
    try {
        write_whole_file(path,
                         std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    } catch (const WholeFileError& failure) {
        throw RunError("cannot write " + quoted_path(path.string()) + ": " +
                       system_reason(failure.error_number));
    }
}

// The state at `path` with its run's keys and clock when it carries them; nullopt when there is
// no file. Throws RunError "cannot load state 'PATH': reason".
std::optional<StoredSlot> read_state_with_keys(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    const auto refuse = [&](const std::string& reason) {
        return RunError("cannot load state " + quoted_path(path.string()) + ": " + reason);
    };
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = read_at_most(path.string(), "state", kLargestStateFile, quoted_path(path.string()));
    } catch (const UsageError& failure) {
        throw RunError(failure.what());
    }
    if (!bytes) throw refuse("larger than any state");
    SavedState state;
    try {
        state = decode_state(*bytes);
        refuse_long_replay(state);
    } catch (const StateError& failure) {
        // Another version's state is the timeline's to offer for a replay from power-on.
        if (made_by_another_version(*bytes)) return StoredSlot{std::move(*bytes), std::nullopt};
        throw refuse(failure.what());
    }
    StoredSlot stored{std::move(*bytes), std::nullopt, state.start.machine.calendar_base};
    if (state.origin) stored.keys = keys_of(*state.origin);
    return stored;
}

}  // namespace

std::vector<std::uint8_t> state_with_keys(const std::vector<std::uint8_t>& state,
                                          const KeyLog* keys) {
    SavedState saved = decode_state(state);
    saved.origin.reset();
    if (keys != nullptr) saved.origin = origin_of(saved.start.machine.calendar_base, *keys);
    return encode_state(saved);
}

std::optional<fs::path> StateSlots::folder_for(const char* xdg_data_home, const char* home) {
    fs::path data;
    // A relative XDG_DATA_HOME counts as unset and falls through to HOME.
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
        data = xdg_data_home;
    } else if (home != nullptr && home[0] != '\0') {
        data = fs::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return data / "mrvosk" / "states";
}

std::optional<fs::path> StateSlots::folder_from_environment() {
    return folder_for(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

fs::path StateSlots::state_path(int slot) const {
    return folder_ / ("slot-" + std::to_string(slot) + ".state");
}

fs::path StateSlots::keys_path(int slot) const {
    return folder_ / ("slot-" + std::to_string(slot) + ".keys");
}

void StateSlots::save(int slot, const std::vector<std::uint8_t>& state, const KeyLog* keys) const {
    write_state_with_keys(state_path(slot), state, keys);
    std::error_code error;
    // The slot is one file now; an older pair's keys belong to the state just replaced. (Left
    // behind, they are never read beside a state that carries its own.)
    fs::remove(keys_path(slot), error);
}

StoredSlot stored_state_file(std::vector<std::uint8_t> state) {
    const SavedState decoded = decode_state(state);
    StoredSlot stored{std::move(state), std::nullopt, decoded.start.machine.calendar_base};
    if (decoded.origin) stored.keys = keys_of(*decoded.origin);
    return stored;
}

void StateSlots::restore(int slot, const std::optional<StoredSlot>& before) const {
    std::error_code error;
    if (!before) {
        if (!fs::remove(state_path(slot), error) && error) {
            throw RunError("cannot remove " + quoted_input(state_path(slot).string()) + ": " +
                           error.message());
        }
        return;
    }
    if (before->keys) return save(slot, before->state, &*before->keys);
    // A state that knew no keys goes back as it was, knowing none.
    write_whole_file(state_path(slot),
                     std::string_view(reinterpret_cast<const char*>(before->state.data()),
                                      before->state.size()));
    fs::remove(keys_path(slot), error);
}

std::optional<StoredSlot> StateSlots::load(int slot) const {
    std::optional<StoredSlot> stored = read_state_with_keys(state_path(slot));
    if (stored && !stored->keys && !made_by_another_version(stored->state)) {
        stored->keys = keys_of_pair(keys_path(slot));
    }
    return stored;
}

void ResumeState::keep(const std::vector<std::uint8_t>& state, const KeyLog* keys) const {
    write_state_with_keys(path_, state, keys);
}

bool ResumeState::kept() const {
    std::error_code error;
    return fs::exists(path_, error);
}

std::optional<StoredSlot> ResumeState::load() const {
    return read_state_with_keys(path_);
}

}  // namespace host
