// What the window remembers between runs: its size and place, fullscreen, mute, run-ahead, resume
// and the overlay, in a small text file a person can read and edit:
//
//   # mrvosk settings, written when the window closes. Edit freely.
//   width = 960
//   height = 720
//   x = 40
//   y = 30
//   fullscreen = no
//   mute = no
//   run-ahead = 0
//   resume = yes
//   overlay = no
//
// It lives in $XDG_CONFIG_HOME/mrvosk/settings.conf (~/.config/mrvosk/ when that is not set).
// A missing file means the defaults; a setting left out keeps its default. The sizes accepted
// are those a window can have (X11 and SDL stop at 16384), the places those X11 can name.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/base/options.h"

namespace host {

struct WindowSettings {
    // The window's size in screen coordinates and its place; unset: the host chooses.
    std::optional<int> width, height;
    std::optional<int> x, y;
    bool fullscreen = false;
    bool mute = false;
    int run_ahead = 0;  // retraces, 0 to kMostRunAhead
    // Closing the window keeps where the player was, and the next window offers to go on.
    bool resume = true;
    // The frame counter and the keys held over the picture (Insert shows and hides them).
    bool overlay = false;
    bool operator==(const WindowSettings&) const = default;
};

// A malformed settings text, with the line number in the message.
struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

WindowSettings parse_settings(std::string_view text);
std::string format_settings(const WindowSettings& settings);

// The settings file for this environment: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config. Nullopt when neither gives a place.
std::optional<std::filesystem::path> settings_path(const char* xdg_config_home, const char* home);
std::optional<std::filesystem::path> settings_path_from_environment();

// What was read from the settings file. A file that could not be read or parsed is the player's
// to mend: the run takes the defaults, the warning says so in one line, and the file is never
// written over. Only a file read cleanly (or none at all) is replaced when the window closes.
struct LoadedSettings {
    WindowSettings settings;
    std::string warning;  // empty when the file was read cleanly or is not there
    bool may_replace_file() const { return warning.empty(); }
};

// A settings file is a few hundred bytes; anything past this is not one, and is not read.
constexpr std::size_t kLargestSettingsFile = 64 * 1024;

// The settings in `text`, read from `path` (which names it in the warning). A byte-order mark at
// the start is skipped, as an editor may write one.
LoadedSettings settings_from_text(std::string_view text, const std::filesystem::path& path);
// No file: the defaults, and no warning.
LoadedSettings load_settings(const std::filesystem::path& path);
// Writes a temporary file beside `path` and renames it over, so the file is never seen half
// written; makes the folder if needed, and first removes what a save that was killed part way
// left behind. A symbolic link stays one: the file it points to is replaced. Throws
// std::runtime_error with the reason of the first step that failed.
void save_settings(const std::filesystem::path& path, const WindowSettings& settings);

// The settings a window run starts with: what the command line says wins over the file.
WindowSettings settings_for_run(const WindowSettings& saved, const Options& options);
// What to write back when the window closes: the window as it was left, except what the command
// line chose for that run alone, which keeps the file's value.
WindowSettings settings_to_save(const WindowSettings& saved, const Options& options,
                                const WindowSettings& at_exit);

// A window run's settings file: read when the window opens (a warning line on stderr when it is
// unreadable or malformed), written back when it closes (a warning line when that fails).
class SettingsFile {
  public:
    explicit SettingsFile(const Options& options);
    const WindowSettings& for_run() const { return run_; }
    void save(const WindowSettings& at_exit) const;

  private:
    std::optional<std::filesystem::path> path_;
    Options options_;
    LoadedSettings saved_;
    WindowSettings run_;
};

}  // namespace host
