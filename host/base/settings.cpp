/*
 * Reads the window's settings from a small file of NAME = VALUE lines, merges them with the
 * command line for one run, and writes back what should last. SettingsFile ties the steps
 * together: its constructor finds the path, loads the file and works out the run's settings, and
 * save() later takes the state at exit, puts back the file's values where an option held for this
 * run alone, and writes if the result differs. A file that cannot be read or parsed gives a
 * warning and the defaults, so the program still starts.
 */
#include "host/base/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>
#include <vector>

#include "host/base/errors.h"
#include "host/base/input_file.h"
#include "host/base/whole_file.h"

namespace host {
namespace {

// The same 320x240 that settings_for_run multiplies for --scale, so the smallest window is scale
// 1.
constexpr int kSmallestWidth = 320, kSmallestHeight = 240;
constexpr int kLargestSize = 16384;
// Negative places are valid, since a window can lie left of or above the origin. The range is that
// of a signed 16-bit number.
constexpr int kSmallestPosition = -32768, kLargestPosition = 32767;

// Also strips the carriage return that splitting at '\n' leaves behind, so a file with CRLF line
// ends reads the same.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    // Both positions are inclusive, hence the 1: in "  ab " they are 2 and 3, a length of 2.
    return text.substr(first, last - first + 1);
}

// Being noreturn lets parse_yes_no end in this call, and lets parse_settings go on knowing that an
// equals sign was found.
[[noreturn]] void malformed(int line, const std::string& reason) {
    throw SettingsError("line " + std::to_string(line) + ": " + reason);
}

// The value must be a number to its last character: "640px" stops early and is refused, as is a
// number too large for int.
int parse_int(std::string_view value, int lowest, int highest, int line, std::string_view key) {
    int number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (value.empty() || error != std::errc() || stop != end || number < lowest ||
        number > highest) {
        malformed(line, std::string(key) + " must be a whole number from " +
                            std::to_string(lowest) + " to " + std::to_string(highest) + ", not " +
                            quoted_input(value));
    }
    return number;
}

// Takes exactly these two lower-case words; "Yes", "true" and an empty value are malformed.
bool parse_yes_no(std::string_view value, int line, std::string_view key) {
    if (value == "yes") return true;
    if (value == "no") return false;
    malformed(line, std::string(key) + " must be yes or no, not " + quoted_input(value));
}

// Must give the words parse_yes_no accepts, or a saved file could not be read back.
const char* yes_no(bool value) {
    return value ? "yes" : "no";
}

}  // namespace

// Throws at the first bad line, so the caller gets every setting in the text or none. A name that
// does not appear keeps its default.
WindowSettings parse_settings(std::string_view text) {
    text = without_byte_order_mark(text);
    WindowSettings settings;
    std::vector<std::string> seen;
    int line_number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        // On a last line without a line break `newline` is npos: substr then takes all the rest,
        // and `text` becomes empty, which ends the loop.
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++line_number;
        // A # starts a comment anywhere in the line: "mute = yes # quiet" gives "yes". It is cut
        // before trimming, which then removes the blank left in front of it.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        line = trimmed(line);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) malformed(line_number, "expected NAME = VALUE");
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // A linear search is enough: an unknown name throws below, so `seen` never outgrows the
        // names handled there.
        for (const std::string& earlier : seen) {
            if (earlier == key) malformed(line_number, quoted_input(key) + " given twice");
        }
        seen.emplace_back(key);
        if (key == "width") {
            settings.width = parse_int(value, kSmallestWidth, kLargestSize, line_number, key);
        } else if (key == "height") {
            settings.height = parse_int(value, kSmallestHeight, kLargestSize, line_number, key);
        } else if (key == "x" || key == "y") {
            (key == "x" ? settings.x : settings.y) =
                parse_int(value, kSmallestPosition, kLargestPosition, line_number, key);
        } else if (key == "fullscreen") {
            settings.fullscreen = parse_yes_no(value, line_number, key);
        } else if (key == "mute") {
            settings.mute = parse_yes_no(value, line_number, key);
        } else if (key == "run-ahead") {
            settings.run_ahead = parse_int(value, 0, kMostRunAhead, line_number, key);
        } else if (key == "resume") {
            settings.resume = parse_yes_no(value, line_number, key);
        } else if (key == "overlay") {
            settings.overlay = parse_yes_no(value, line_number, key);
        } else {
            malformed(line_number, "unknown setting " + quoted_input(key));
        }
    }
    return settings;
}

// The names must match those parse_settings compares with. Its own two header lines start with #
// and are skipped on reading.
std::string format_settings(const WindowSettings& settings) {
    std::ostringstream out;
    out << "# mrvosk settings, written when the window closes. Edit freely; a setting left out\n"
        << "# takes its default, and a command-line option wins for the run it is given in.\n";
    // Each as it is, so a file read and written again says what it said.
    const std::pair<const char*, const std::optional<int>&> numbers[] = {
        {"width", settings.width},
        {"height", settings.height},
        {"x", settings.x},
        {"y", settings.y}};
    for (const auto& [name, value] : numbers) {
        // An unset number gets no line, because the format has no word for "not set".
        if (value) out << name << " = " << *value << '\n';
    }
    out << "fullscreen = " << yes_no(settings.fullscreen) << '\n'
        << "mute = " << yes_no(settings.mute) << '\n'
        << "run-ahead = " << settings.run_ahead << '\n'
        << "resume = " << yes_no(settings.resume) << '\n'
        << "overlay = " << yes_no(settings.overlay) << '\n';
    return out.str();
}

std::optional<std::filesystem::path> settings_path(const char* xdg_config_home, const char* home) {
    std::filesystem::path folder;
    // Only an absolute XDG_CONFIG_HOME counts; a relative one would depend on the working
    // directory. "/cfg" gives /cfg/mrvosk/settings.conf. Otherwise a HOME of "/home/u" gives
    // /home/u/.config/mrvosk/settings.conf, and with neither there is no path.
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

constexpr const char* kKept = "; using the defaults and leaving the file as it is";

// The file's text, or the warning that says why it is not read: it cannot be opened or read, it
// is no plain file (a FIFO would block the start), or it is too large to be settings.
std::optional<std::string> read_bounded(const std::filesystem::path& path, std::string& warning) {
    std::error_code error;
    // Follows links, so a link to a plain file passes. When the check itself fails, the open below
    // is left to report the reason.
    if (!std::filesystem::is_regular_file(path, error) && !error) {
        warning = quoted_input(path.string()) + " is not a plain file" + kKept;
        return std::nullopt;
    }
    try {
        InputFile file(path.string(), "the settings");
        // One byte more than the limit tells a file of exactly the largest size from a larger one
        // without reading the rest.
        std::string text(kLargestSettingsFile + 1, '\0');
        file.stream().read(text.data(), static_cast<std::streamsize>(text.size()));
        // A shorter file ends the read early without throwing, since the stream throws for badbit
        // alone; gcount gives the length that really arrived.
        text.resize(static_cast<std::size_t>(file.stream().gcount()));
        if (text.size() > kLargestSettingsFile) {
            warning = quoted_input(path.string()) + " is larger than " +
                      std::to_string(kLargestSettingsFile / 1024) + " KiB, too large for settings" +
                      kKept;
            return std::nullopt;
        }
        return text;
    } catch (const UsageError& fault) {
        warning = fault.what() + std::string(kKept);
        return std::nullopt;
    }
}

}  // namespace

LoadedSettings settings_from_text(std::string_view text, const std::filesystem::path& path) {
    try {
        return {parse_settings(text), ""};
    } catch (const SettingsError& fault) {
        return {{}, escaped_input(path.string()) + ": " + fault.what() + kKept};
    }
}

LoadedSettings load_settings(const std::filesystem::path& path) {
    std::error_code error;
    // Looks at the link itself, so a link whose target is gone goes on to read_bounded and earns a
    // warning. With nothing at the path, as on a first run, the defaults come back silently.
    if (std::filesystem::symlink_status(path, error).type() ==
        std::filesystem::file_type::not_found) {
        return {};
    }
    LoadedSettings loaded;
    const std::optional<std::string> text = read_bounded(path, loaded.warning);
    if (!text) return loaded;
    return settings_from_text(*text, path);
}

namespace {

struct SaveError : std::runtime_error {
    SaveError(const std::filesystem::path& path, const std::string& step, int error_number)
        : std::runtime_error("cannot save the settings to " + quoted_input(path.string()) + " (" +
                             step + ": " + system_reason(error_number) + ")") {}
};

}  // namespace

void save_settings(const std::filesystem::path& path, const WindowSettings& settings) {
    std::error_code error;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) throw SaveError(path, "cannot make the folder", error.value());
    try {
        write_whole_file(path, format_settings(settings));
    } catch (const WholeFileError& failure) {
        throw SaveError(path, write_step_name(failure.step), failure.error_number);
    }
}

// The flags can only be switched on by an option, so without one the file's value stands.
WindowSettings settings_for_run(const WindowSettings& saved, const Options& options) {
    WindowSettings run = saved;
    if (options.scale) {
        // Both sides are replaced together: --scale 3 gives 960x720 whatever the file says.
        run.width = 320 * *options.scale;
        run.height = 240 * *options.scale;
    }
    if (options.fullscreen) run.fullscreen = true;
    if (options.mute) run.mute = true;
    if (options.overlay) run.overlay = true;
    // Tests that the option was given, so --run-ahead 0 overrides a saved 2.
    if (options.run_ahead) run.run_ahead = *options.run_ahead;
    return run;
}

// Starts from the state at exit and puts back the file's value where it should not change. With a
// saved width of 640 and --scale 3, the window opens 960 wide but 640 is kept, even if the player
// resized it.
WindowSettings settings_to_save(const WindowSettings& saved, const Options& options,
                                const WindowSettings& at_exit) {
    WindowSettings kept = at_exit;
    if (options.scale) {
        kept.width = saved.width;
        kept.height = saved.height;
    }
    if (options.fullscreen) kept.fullscreen = saved.fullscreen;
    // Nothing in the window changes the sound: it stays as the file has it.
    kept.mute = saved.mute;
    // Nor the run-ahead: the file's, whatever --run-ahead chose for this run.
    kept.run_ahead = saved.run_ahead;
    kept.resume = saved.resume;
    // The overlay as the player left it, unless --overlay showed it for this run alone.
    if (options.overlay) kept.overlay = saved.overlay;
    return kept;
}

SettingsFile::SettingsFile(const Options& options)
    : path_(settings_path_from_environment()), options_(options) {
    if (path_) {
        saved_ = load_settings(*path_);
        if (!saved_.warning.empty()) {
            std::fprintf(stderr, "mrvosk: warning: %s\n", saved_.warning.c_str());
        }
    }
    // Comes after loading because it builds on the saved settings. Without a path these are the
    // defaults, and the options still apply to them.
    run_ = settings_for_run(saved_.settings, options_);
}

void SettingsFile::save(const WindowSettings& at_exit) const {
    if (!path_ || !saved_.may_replace_file()) return;
    const WindowSettings wanted = settings_to_save(saved_.settings, options_, at_exit);
    // An unchanged result leaves the file alone, and with it the user's own comments and layout,
    // which format_settings would not reproduce.
    if (wanted == saved_.settings) return;
    // A failed save becomes a warning, so it does not turn closing the window into an error.
    try {
        save_settings(*path_, wanted);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mrvosk: warning: %s\n", error.what());
    }
}

}  // namespace host
