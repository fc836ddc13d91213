/*
 * Reads the window's settings from a small text file, lays the command line's options over them
 * for one run, and writes back what should last. SettingsFile ties the steps together: its
 * constructor finds, loads and merges, and save() works out what to keep and replaces the file if
 * that differs from what was loaded. Parsing is strict and throws at the first bad line, but
 * load_settings() turns that into a warning and the defaults, so a bad file does not stop the run.
 */
#include "host/core/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "host/core/errors.h"
#include "host/core/input_file.h"

namespace host {
namespace {

// Bounds sizes as well as positions; only positions may be negative.
constexpr int kLargestCoordinate = 100'000;
constexpr int kSmallestWidth = 320, kSmallestHeight = 240;

// Returns a view into the caller's text. Taking "\r" as blank lets a file with Windows line ends
// parse. Text that is all blanks must return early, as substr() throws on npos.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

[[noreturn]] void malformed(int line, const std::string& reason) {
    throw SettingsError("line " + std::to_string(line) + ": " + reason);
}

int parse_int(std::string_view value, int lowest, int highest, int line, std::string_view key) {
    int number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    // from_chars stops at the first character that does not fit, so "640px" is caught by stop !=
    // end. A number too large for int sets error, and a leading "+" is refused.
    if (value.empty() || error != std::errc() || stop != end || number < lowest ||
        number > highest) {
        malformed(line, std::string(key) + " must be a whole number from " +
                            std::to_string(lowest) + " to " + std::to_string(highest) + ", not '" +
                            std::string(value) + "'");
    }
    return number;
}

bool parse_yes_no(std::string_view value, int line, std::string_view key) {
    if (value == "yes") return true;
    if (value == "no") return false;
    malformed(line, std::string(key) + " must be yes or no, not '" + std::string(value) + "'");
}

const char* yes_no(bool value) {
    return value ? "yes" : "no";
}

}  // namespace

WindowSettings parse_settings(std::string_view text) {
    WindowSettings settings;
    std::vector<std::string> seen;
    int line_number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A newline at the very end leaves an empty rest, so the loop stops without counting one
        // more line.
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // Counted before blank and comment lines are skipped, so the number in an error is the
        // line as an editor shows it.
        ++line_number;
        // A comment may follow a setting: "width = 640 # wide" is cut to "width = 640". No value
        // can therefore hold a "#".
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        line = trimmed(line);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) malformed(line_number, "expected NAME = VALUE");
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        for (const std::string& earlier : seen) {
            if (earlier == key) malformed(line_number, std::string(key) + " given twice");
        }
        seen.emplace_back(key);
        if (key == "width") {
            settings.width = parse_int(value, kSmallestWidth, kLargestCoordinate, line_number, key);
        } else if (key == "height") {
            settings.height =
                parse_int(value, kSmallestHeight, kLargestCoordinate, line_number, key);
        } else if (key == "x" || key == "y") {
            (key == "x" ? settings.x : settings.y) =
                parse_int(value, -kLargestCoordinate, kLargestCoordinate, line_number, key);
        } else if (key == "fullscreen") {
            settings.fullscreen = parse_yes_no(value, line_number, key);
        } else if (key == "mute") {
            settings.mute = parse_yes_no(value, line_number, key);
        } else {
            malformed(line_number, "unknown setting '" + std::string(key) + "'");
        }
    }
    return settings;
}

std::string format_settings(const WindowSettings& settings) {
    std::ostringstream out;
    out << "# mrvosk settings, written when the window closes. Edit freely; a setting left out\n"
        << "# takes its default, and a command-line option wins for the run it is given in.\n";
    // Width and height are written only as a pair, and so are x and y; one without the other is
    // left out. What is written here must be accepted by parse_settings(), names and ranges
    // included.
    if (settings.width && settings.height) {
        out << "width = " << *settings.width << "\nheight = " << *settings.height << '\n';
    }
    if (settings.x && settings.y) out << "x = " << *settings.x << "\ny = " << *settings.y << '\n';
    out << "fullscreen = " << yes_no(settings.fullscreen) << '\n'
        << "mute = " << yes_no(settings.mute) << '\n';
    return out.str();
}

std::optional<std::filesystem::path> settings_path(const char* xdg_config_home, const char* home) {
    std::filesystem::path folder;
    // A relative XDG_CONFIG_HOME is passed over: with "cfg" there and "/home/me" as home, the
    // result is "/home/me/.config/mrvosk/settings.conf".
    if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
        folder = xdg_config_home;
    } else if (home != nullptr && home[0] != '\0') {
        folder = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return folder / "mrvosk" / "settings.conf";
}

std::optional<std::filesystem::path> settings_path_from_environment() {
    return settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

namespace {

// The whole file, or nullopt when it cannot be read (a folder, no permission, an I/O error).
std::optional<std::string> read_whole(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    try {
        InputFile file(path.string(), "settings");
        return std::string(std::istreambuf_iterator<char>(file.stream()), {});
    } catch (const UsageError&) {
        return std::nullopt;
    }
}

}  // namespace

WindowSettings load_settings(const std::filesystem::path& path, std::string& warning) {
    warning.clear();
    std::error_code error;
    // A missing file is normal and gives the defaults without a warning. If the check itself
    // fails, as in a folder that may not be searched, error is set and the read below leads to the
    // warning.
    if (!std::filesystem::exists(path, error) && !error) return {};
    const std::optional<std::string> text = read_whole(path);
    if (!text) {
        warning = "cannot read the settings in '" + path.string() + "'; using the defaults";
        return {};
    }
    try {
        return parse_settings(*text);
    } catch (const SettingsError& fault) {
        warning = path.string() + ": " + fault.what() + "; using the defaults";
        // One bad line discards the whole file: settings read before it are not kept.
        return {};
    }
}

void save_settings(const std::filesystem::path& path, const WindowSettings& settings) {
    // Reads errno when called, so it has to follow the failed call before anything else can change
    // errno.
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("cannot save the settings to '" + path.string() + "' (" + what +
                                 ": " + std::strerror(errno) + ")");
    };
    std::error_code error;
    // The error is not looked at here: if the folder is still missing, mkstemp() fails and reports
    // it.
    std::filesystem::create_directories(path.parent_path(), error);
    // The temporary file sits beside the real one because rename() cannot move a file between file
    // systems. mkstemp() fills in the X's in place, so the string then holds the actual name.
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) fail("cannot create a temporary file");
    const std::string text = format_settings(settings);
    std::size_t written = 0;
    while (written < text.size()) {
        // write() may take only part of the text, so the loop goes on from where it stopped, and a
        // call interrupted by a signal is tried again.
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the name does, so a crash leaves the old file or the new.
    const bool complete = written == text.size() && fsync(fd) == 0;
    if (!complete) {
        // close() and unlink() may set errno themselves, so the cause of the failure is kept for
        // the message.
        const int write_errno = errno;
        close(fd);
        unlink(temporary.c_str());
        errno = write_errno;
        fail("write failed");
    }
    if (close(fd) != 0) {
        unlink(temporary.c_str());
        fail("write failed");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        fail("rename failed");
    }
}

WindowSettings settings_for_run(const WindowSettings& saved, const Options& options) {
    WindowSettings run = saved;
    // A scale of 3 gives 960 by 720 in place of the saved size. The saved position stays, and the
    // two flags can only switch something on.
    if (options.scale) {
        run.width = 320 * *options.scale;
        run.height = 240 * *options.scale;
    }
    if (options.fullscreen) run.fullscreen = true;
    if (options.mute) run.mute = true;
    return run;
}

WindowSettings settings_to_save(const WindowSettings& saved, const Options& options,
                                const WindowSettings& at_exit) {
    WindowSettings kept = at_exit;
    // A size or full screen forced by an option goes back to the saved value, even if the user
    // changed it during the run. With 640 by 480 saved and a scale of 3, the file keeps 640 by
    // 480. The position is taken from the exit in either case.
    if (options.scale) {
        kept.width = saved.width;
        kept.height = saved.height;
    }
    if (options.fullscreen) kept.fullscreen = saved.fullscreen;
    // Nothing in the window changes the sound: it stays as the file has it.
    kept.mute = saved.mute;
    return kept;
}

SettingsFile::SettingsFile(const Options& options)
    : path_(settings_path_from_environment()), options_(options) {
    if (path_) {
        std::string warning;
        saved_ = load_settings(*path_, warning);
        if (!warning.empty()) std::fprintf(stderr, "mrvosk: warning: %s\n", warning.c_str());
    }
    run_ = settings_for_run(saved_, options_);
}

void SettingsFile::save(const WindowSettings& at_exit) const {
    if (!path_) return;
    const WindowSettings wanted = settings_to_save(saved_, options_, at_exit);
    // With nothing changed the file is left alone, which keeps comments and layout the user put
    // in. saved_ is not updated by a save, so a second call still compares with what was loaded.
    if (wanted == saved_) return;
    try {
        save_settings(*path_, wanted);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mrvosk: warning: %s\n", error.what());
    }
}

}  // namespace host
