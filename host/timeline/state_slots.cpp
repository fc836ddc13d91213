#include "host/timeline/state_slots.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/base/errors.h"
#include "host/base/output_file.h"
#include "host/input/key_script.h"

namespace host {

namespace fs = std::filesystem;

void replace_whole_file(const fs::path& path, std::string_view bytes) {
    const std::string temporary = path.string() + ".new";
    {
        OutputFile file(temporary);
        file.write(bytes);
        file.close();
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw RunError("cannot write " + quoted_input(path.string()) + ": " + system_reason(error));
    }
}

std::optional<fs::path> StateSlots::folder_for(const char* xdg_data_home, const char* home) {
    fs::path data;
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

void StateSlots::save(int slot, const std::vector<std::uint8_t>& state, const KeyLog& keys) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        throw RunError("cannot write " + quoted_input(folder_.string()) + ": " + error.message());
    }
    // The keys first: a state is never beside keys that did not lead to it for long.
    const std::string script = "# The keys that led to " + state_path(slot).filename().string() +
                               ", from power-on.\n" + key_script_lines(keys, 0, keys.size());
    replace_whole_file(keys_path(slot), script);
    replace_whole_file(state_path(slot),
                       std::string_view(reinterpret_cast<const char*>(state.data()), state.size()));
}

std::optional<StoredSlot> StateSlots::load(int slot) const {
    const fs::path path = state_path(slot);
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    StoredSlot stored;
    stored.state.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) {
        throw RunError("cannot read " + quoted_input(path.string()));
    }
    try {
        stored.keys = KeyLog::from_script(load_key_script(keys_path(slot).string()));
    } catch (const UsageError&) {
        // Without its keys the state still loads; the recording then starts with it.
    }
    return stored;
}

}  // namespace host
