/*
 * Saves frames as PNG files and chooses the folder and name for new screenshots and clips. The
 * folder comes from the user's user-dirs.dirs when it names one that exists, and otherwise lies
 * under the data folder. It is then made if missing, and a name built from the local time is
 * picked in it. PNG failures are turned into RunError on the way out, so callers meet one kind of
 * error for them.
 */
#include "host/output/screenshot.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include "host/base/errors.h"
#include "host/base/whole_file.h"
#include "host/output/png_io.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// An XDG folder variable: honoured only as an absolute path.
std::optional<fs::path> absolute_folder(const char* value) {
    // Unset, empty and relative values all count as absent, which sends the caller to its default
    // under HOME.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> under_home(const char* home, const char* folder) {
    if (home == nullptr || home[0] == '\0') return std::nullopt;
    return fs::path(home) / folder;
}

std::string read_small_file(const fs::path& path) {
    std::error_code error;
    // A missing file, something other than a regular file, or one above 64 KiB reads as empty
    // text, in which the parser finds no folder. When file_size fails it returns the largest
    // value, so that case ends here too.
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > 64 * 1024) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path unused_name_in(const fs::path& folder, std::string_view extension = ".png") {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string("mrvosk-") + stamp;
    fs::path path = folder / (base + std::string(extension));
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as a taken name. A second
    // file within the same second gets "-2" before its extension, the next "-3". The name is free
    // only at the moment of the check.
    for (int n = 2; fs::exists(fs::symlink_status(path, error)); ++n) {
        path = folder / (base + "-" + std::to_string(n) + std::string(extension));
    }
    return path;
}

}  // namespace

void save_frame_png(const platform::Frame& frame, const std::string& path) {
    try {
        write_frame_png(path, frame);
    } catch (const PngError& error) {
        throw RunError(error.what());
    }
}

// The file is shell text of its own kind: NAME="VALUE" lines, the value either "$HOME/..." or an
// absolute path; '#' starts a comment line.
std::optional<fs::path> pictures_folder_in_user_dirs(std::string_view text,
                                                     const std::string& home) {
    return folder_in_user_dirs(text, "XDG_PICTURES_DIR", home);
}

std::optional<fs::path> folder_in_user_dirs(std::string_view text, std::string_view variable,
                                            const std::string& home) {
    // Having the equals sign and the opening quote in the key keeps longer variable names from
    // matching and passes over unquoted values.
    const std::string key = std::string(variable) + "=\"";
    std::optional<fs::path> folder;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline leaves the text empty, which ends the loop.
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // On a blank line the search returns npos; the minimum turns that into the line's length,
        // so the whole line is dropped.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        const std::size_t quote = line.find('"');
        if (quote == std::string_view::npos) continue;
        std::string value(line.substr(0, quote));
        if (value.starts_with("$HOME")) {
            if (home.empty()) continue;
            // Drops the five characters of "$HOME": with home "/home/u", "$HOME/Pictures" becomes
            // "/home/u/Pictures". When home is empty the line is skipped and an earlier match
            // stands.
            value = home + value.substr(5);
        }
        if (!value.starts_with('/')) continue;
        folder = fs::path(value).lexically_normal();  // the last line naming it wins, as in sh
    }
    return folder;
}

namespace {

// The user's folder a user-dirs.dirs variable names, when it exists, else the data folder.
std::optional<fs::path> user_folder(const ScreenshotEnvironment& environment,
                                    std::string_view variable) {
    const std::optional<fs::path> config = absolute_folder(environment.xdg_config_home)
                                               ? absolute_folder(environment.xdg_config_home)
                                               : under_home(environment.home, ".config");
    if (config) {
        // A std::string must not be built from a null pointer, so an unset HOME becomes an empty
        // string.
        const std::string home = environment.home != nullptr ? environment.home : "";
        const std::optional<fs::path> named =
            folder_in_user_dirs(read_small_file(*config / "user-dirs.dirs"), variable, home);
        std::error_code error;
        // A named folder that does not exist is not created; the search falls through to the data
        // folder instead.
        if (named && fs::is_directory(*named, error)) return named;
    }
    const std::optional<fs::path> data = absolute_folder(environment.xdg_data_home)
                                             ? absolute_folder(environment.xdg_data_home)
                                             : under_home(environment.home, ".local/share");
    if (!data) return std::nullopt;
    return *data / "mrvosk";
}

// The folder, made if need be; throws RunError "cannot WHAT: reason".
fs::path made_folder(const std::optional<fs::path>& folder, const std::string& what) {
    // No folder comes back only when XDG_DATA_HOME is not an absolute path and HOME is unset or
    // empty.
    if (!folder) throw RunError("cannot " + what + ": neither HOME nor XDG_DATA_HOME is set");
    std::error_code error;
    // A folder that is already there is no error.
    fs::create_directories(*folder, error);
    if (error) {
        throw RunError("cannot " + what + ": cannot make the folder " +
                       quoted_input(folder->string()) + ": " + system_reason(error.value()));
    }
    return *folder;
}

// The pointers belong to the process environment, so they are used straight away and not kept past
// a change to it.
ScreenshotEnvironment process_environment() {
    return {std::getenv("XDG_CONFIG_HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME")};
}

}  // namespace

std::optional<fs::path> screenshot_folder(const ScreenshotEnvironment& environment) {
    return user_folder(environment, "XDG_PICTURES_DIR");
}

std::optional<fs::path> clip_folder(const ScreenshotEnvironment& environment) {
    return user_folder(environment, "XDG_VIDEOS_DIR");
}

// Makes the folder but not the file: until the caller creates it, a second call within the same
// second can return the same path.
fs::path new_clip_path(std::string_view extension) {
    return unused_name_in(made_folder(clip_folder(process_environment()), "record a clip"),
                          extension);
}

fs::path save_screenshot(const platform::Frame& frame) {
    // This stays outside the try block because made_folder already begins its message with "cannot
    // save the screenshot"; inside, the prefix would appear twice.
    const fs::path path = unused_name_in(
        made_folder(screenshot_folder(process_environment()), "save the screenshot"));
    try {
        write_whole_file(path, encode_frame_png(frame), Replacing::nothing);
    } catch (const RunError& fault) {
        throw RunError(std::string("cannot save the screenshot: ") + fault.what());
    } catch (const PngError& fault) {
        throw RunError(std::string("cannot save the screenshot: ") + fault.what());
    }
    return path;
}

}  // namespace host
