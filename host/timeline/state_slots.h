// The quick-save slots of the window, kept between runs in $XDG_DATA_HOME/mrvosk/states/
// (~/.local/share/mrvosk/states/): slot N is slot-N.state, the state file, and slot-N.keys, a
// key script of every key that led to it, so that a recording made after loading it still
// replays from power-on. Each file is written whole under another name and then renamed, so a
// slot is the old one or the new one, never half of either.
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
    std::optional<KeyLog> keys;  // none when the keys file is missing or unreadable
};

class StateSlots {
  public:
    static constexpr int kSlots = 4;

    explicit StateSlots(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; nullopt when neither
    // gives a place.
    static std::optional<std::filesystem::path> folder_for(const char* xdg_data_home,
                                                           const char* home);
    static std::optional<std::filesystem::path> folder_from_environment();

    // Throws RunError "cannot write 'PATH': reason".
    void save(int slot, const std::vector<std::uint8_t>& state, const KeyLog& keys) const;
    // Nullopt for an empty slot; RunError when the state file cannot be read.
    std::optional<StoredSlot> load(int slot) const;

    std::filesystem::path state_path(int slot) const;
    std::filesystem::path keys_path(int slot) const;

  private:
    std::filesystem::path folder_;
};

// Writes `bytes` to `path` through a file beside it renamed over it. Throws RunError.
void replace_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace host
