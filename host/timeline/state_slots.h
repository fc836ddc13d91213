// The quick-save slots of the window, kept between runs in $XDG_DATA_HOME/mrvosk/states/
// (~/.local/share/mrvosk/states/): slot N is one file, slot-N.state, a state file that also
// carries how its run began (the clock at power-on and every key since), so that a recording
// made after loading it still replays from power-on. The state and its keys are one file written
// whole (host/base/whole_file.h): a slot is the old one or the new one, never half of either and
// never the state of one save beside the keys of another.
//
// Slots saved before the keys went into the state file are a pair: slot-N.state and slot-N.keys,
// a key script from power-on. They still load; the next save of the slot makes it one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/timeline/key_log.h"

namespace host {

struct StoredSlot {
    std::vector<std::uint8_t> state;
    std::optional<KeyLog> keys;  // from power-on; none when the slot does not know them
    // The calendar seconds the run's clock began at, with `keys`.
    std::optional<std::int64_t> calendar_seconds = std::nullopt;
};

// A state file brought in (the page's Load state file, a file opened into the window): its own
// keys from power-on and clock when it carries them (a slot's does). Throws StateError.
StoredSlot stored_state_file(std::vector<std::uint8_t> state);

// `state` with how its run began in it (the clock at power-on and `keys`, every key from power-on
// to it), as a slot's file carries it; null `keys`: a bare state, with no run in it. Throws
// StateError.
std::vector<std::uint8_t> state_with_keys(const std::vector<std::uint8_t>& state,
                                          const KeyLog* keys);

class StateSlots {
  public:
    static constexpr int kSlots = 4;

    explicit StateSlots(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; nullopt when neither
    // gives a place.
    static std::optional<std::filesystem::path> folder_for(const char* xdg_data_home,
                                                           const char* home);
    static std::optional<std::filesystem::path> folder_from_environment();

    // `state` is a state file (a StateError if not); `keys` every key from power-on to it (null:
    // not known, the slot is a bare state). Throws RunError "cannot write 'PATH': reason".
    void save(int slot, const std::vector<std::uint8_t>& state, const KeyLog* keys) const;
    // Nullopt for an empty slot; RunError "cannot load state 'PATH': reason" when the slot's file
    // cannot be read or is no state. Another version's state comes as it is, without keys: the
    // timeline offers to play it again from the keys inside it.
    std::optional<StoredSlot> load(int slot) const;
    // The slot as load() gave it before (nullopt: empty), for an undone save. Throws RunError.
    void restore(int slot, const std::optional<StoredSlot>& before) const;

    std::filesystem::path state_path(int slot) const;
    // The keys of a slot saved as a pair.
    std::filesystem::path keys_path(int slot) const;

  private:
    std::filesystem::path folder_;
};

// The state the window keeps when it is closed, to go on from at the next start: one file,
// mrvosk/resume.state, beside the slots' folder and never in it, so that no slot key can touch
// it. It is written as a slot is (the state with its keys from power-on, whole or not at all).
class ResumeState {
  public:
    // `slots_folder`: StateSlots' folder; the file goes into the folder above it.
    explicit ResumeState(const std::filesystem::path& slots_folder)
        : path_(slots_folder.parent_path() / "resume.state") {}

    // `keys` as for StateSlots::save. Throws RunError "cannot write 'PATH': reason".
    void keep(const std::vector<std::uint8_t>& state, const KeyLog* keys) const;
    // Nullopt when none is kept; RunError "cannot load state 'PATH': reason".
    std::optional<StoredSlot> load() const;
    bool kept() const;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace host
