// Saving a displayed frame as a 320 x 200 RGB PNG, and where the window's F12 puts it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/frame.h"

namespace host {

// Throws RunError naming the file when it cannot be written.
void save_frame_png(const platform::Frame& frame, const std::string& path);

// The pictures folder a user-dirs.dirs text names (XDG_PICTURES_DIR="$HOME/Pictures"), with
// $HOME put in; nullopt when it names none, or none that is absolute.
std::optional<std::filesystem::path> pictures_folder_in_user_dirs(std::string_view text,
                                                                  const std::string& home);

// Where F12 saves: the user's pictures folder (from $XDG_CONFIG_HOME/user-dirs.dirs, or
// ~/.config/user-dirs.dirs) when it exists, else the data folder $XDG_DATA_HOME/mrvosk
// (~/.local/share/mrvosk). Nullopt when the environment gives neither a HOME nor XDG folders.
struct ScreenshotEnvironment {
    const char* xdg_config_home;
    const char* xdg_data_home;
    const char* home;
};
std::optional<std::filesystem::path> screenshot_folder(const ScreenshotEnvironment& environment);

// The folder a user-dirs.dirs variable names (XDG_VIDEOS_DIR, say), as above.
std::optional<std::filesystem::path> folder_in_user_dirs(std::string_view text,
                                                         std::string_view variable,
                                                         const std::string& home);

// Where F11 records a clip: the user's videos folder (XDG_VIDEOS_DIR) when it exists, else the
// data folder, as for screenshots.
std::optional<std::filesystem::path> clip_folder(const ScreenshotEnvironment& environment);
// A new clip's path, mrvosk-YYYYMMDD-HHMMSS.EXTENSION (-2, -3, ... when taken), in the clip
// folder of this process's environment, made if needed. Throws RunError with the reason.
std::filesystem::path new_clip_path(std::string_view extension);

// Saves the frame as mrvosk-YYYYMMDD-HHMMSS.png (-2, -3, ... when taken) in the screenshot
// folder, making the data folder if needed; returns the file's path. Throws RunError with the
// reason of the step that failed.
std::filesystem::path save_screenshot(const platform::Frame& frame);

}  // namespace host
