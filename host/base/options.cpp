/*
 * Turns the argument list into an Options value in one pass from left to right, and supplies the
 * help text. Each argument is looked up in a static table whose row says whether it takes a value,
 * whether it belongs to the window, and how to store it; the row's function parses the value and
 * fills the field. Rules that join two options are checked only after the pass, so they hold
 * whatever order the arguments come in. A bad argument leaves as a UsageError, so the caller gets
 * a complete Options or none.
 */
#include "host/base/options.h"

#include <charconv>
#include <functional>
#include <string_view>

#include "host/base/errors.h"

namespace host {
namespace {

// The whole text must be one number: from_chars skips no blanks and takes no leading plus, and
// `stop != end` refuses leftovers, so "12x" and " 12" both fail. A number too large for Int sets
// `error` instead of wrapping, and an unsigned Int refuses "-1".
template <typename Int>
Int parse_whole(std::string_view option, std::string_view text, Int lowest, Int highest) {
    Int value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) {
        // Limits that only guard against overflow are not worth spelling out.
        const std::string upper =
            highest < Int{1'000'000'000} ? " to " + std::to_string(highest) : std::string(" up");
        // For --scale the range reads "from 1 to 16"; for --max-retraces, whose highest is
        // UINT64_MAX, it reads "from 1 up".
        throw UsageError(std::string(option) + ": expected a whole number from " +
                         std::to_string(lowest) + upper + ", got " + quoted_input(text));
    }
    return value;
}

// RETRACE:FILE, as --shot and --save-state take it.
template <typename Request>
Request parse_retrace_file(std::string_view option, std::string_view file_kind,
                           std::string_view text) {
    // The first colon splits the text, so a path may hold colons of its own: "70:a:b.png" is
    // retrace 70 and path "a:b.png".
    const std::size_t colon = text.find(':');
    // Catches a missing colon and an empty path. An empty number, as in ":a.png", passes here and
    // is refused by parse_whole.
    if (colon == std::string_view::npos || colon + 1 == text.size()) {
        throw UsageError(std::string(option) + ": expected RETRACE:" + std::string(file_kind) +
                         ", got " + quoted_input(text));
    }
    // The braces fill Request's members in the order they are declared, so the retrace must come
    // first and the path second. Retrace 0 is refused.
    return {parse_whole<std::uint64_t>(option, text.substr(0, colon), 1, UINT64_MAX),
            std::string(text.substr(colon + 1))};
}

// A filled slot marks a second use, so a repeat is refused even with the same value. The caller
// has parsed the value by then: a malformed repeat is reported as malformed, not as given twice.
template <typename T>
void set_once(std::optional<T>& slot, std::string_view option, T value) {
    if (slot) throw UsageError(std::string(option) + " given twice");
    slot = std::move(value);
}

// `name` includes the dashes and is compared with the text before any equals sign. `apply` gets an
// empty value when takes_value is false.
struct KnownOption {
    std::string_view name;
    bool takes_value;
    bool window_only;
    std::function<void(Options&, std::string_view)> apply;
};

// Built on the first call and kept until the program ends, so the pointers find_option hands out
// stay valid. The help is a separate text: a row added here needs its line in usage_text too.
const std::vector<KnownOption>& option_table() {
    static const std::vector<KnownOption> table = {
        {"--help", false, false, [](Options& o, std::string_view) { o.help = true; }},
        {"--version", false, false, [](Options& o, std::string_view) { o.version = true; }},
        {"--headless", false, false, [](Options& o, std::string_view) { o.headless = true; }},
        {"--time", true, false,
         [](Options& o, std::string_view v) {
             // Half the type's range leaves room to add to the seconds without overflow.
             set_once(o.calendar_time, "--time",
                      parse_whole<std::int64_t>("--time", v, 0, INT64_MAX / 2));
         }},
        {"--keys", true, false,
         [](Options& o, std::string_view v) { set_once(o.keys_path, "--keys", std::string(v)); }},
        {"--max-retraces", true, false,
         [](Options& o, std::string_view v) {
             set_once(o.max_retraces, "--max-retraces",
                      parse_whole<std::uint64_t>("--max-retraces", v, 1, UINT64_MAX));
         }},
        {"--shot", true, false,
         [](Options& o, std::string_view v) {
             // Appends instead of using set_once because the option may be repeated; the list
             // keeps the command line's order, not that of the retraces.
             o.shots.push_back(parse_retrace_file<ShotRequest>("--shot", "FILE.png", v));
         }},
        {"--wav", true, false,
         [](Options& o, std::string_view v) { set_once(o.wav_path, "--wav", std::string(v)); }},
        {"--trace", true, false,
         [](Options& o, std::string_view v) { set_once(o.trace_path, "--trace", std::string(v)); }},
        {"--save-state", true, false,
         [](Options& o, std::string_view v) {
             o.state_saves.push_back(
                 parse_retrace_file<StateSaveRequest>("--save-state", "FILE", v));
         }},
        {"--load-state", true, false,
         [](Options& o, std::string_view v) {
             set_once(o.load_state_path, "--load-state", std::string(v));
         }},
        {"--replay-old-state", false, false,
         [](Options& o, std::string_view) { o.replay_old_state = true; }},
        {"--video", true, false,
         [](Options& o, std::string_view v) { set_once(o.video_path, "--video", std::string(v)); }},
        {"--video-scale", true, false,
         [](Options& o, std::string_view v) {
             set_once(o.video_scale, "--video-scale", parse_whole<int>("--video-scale", v, 1, 8));
         }},
        {"--scale", true, true,
         [](Options& o, std::string_view v) {
             set_once(o.scale, "--scale", parse_whole<int>("--scale", v, 1, 16));
         }},
        {"--fullscreen", false, true, [](Options& o, std::string_view) { o.fullscreen = true; }},
        {"--mute", false, true, [](Options& o, std::string_view) { o.mute = true; }},
        {"--overlay", false, true, [](Options& o, std::string_view) { o.overlay = true; }},
        {"--read-only", false, true, [](Options& o, std::string_view) { o.read_only = true; }},
        {"--run-ahead", true, true,
         [](Options& o, std::string_view v) {
             set_once(o.run_ahead, "--run-ahead",
                      parse_whole<int>("--run-ahead", v, 0, kMostRunAhead));
         }},
        {"--record", true, true,
         [](Options& o, std::string_view v) {
             set_once(o.record_path, "--record", std::string(v));
         }},
    };
    return table;
}

// Matches the full name only, so a shortened "--head" is unknown and gives nullptr.
const KnownOption* find_option(std::string_view name) {
    for (const KnownOption& known : option_table()) {
        if (known.name == name) return &known;
    }
    return nullptr;
}

}  // namespace

// `args` must not include the program's own name: the first element is already read as an option.
Options parse_options(const std::vector<std::string>& args) {
    Options options;
    // The last window-only option seen, or empty when there was none.
    std::string_view window_option;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inline_value;
        // Only the first equals sign splits, so "--keys=a=b" has the value "a=b". An argument
        // without the two dashes is left whole for the error message.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
            // Taken before the next line cuts `arg` down to the name.
            inline_value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const KnownOption* known = find_option(arg);
        if (known == nullptr) {
            if (!arg.starts_with("-")) {
                throw UsageError("unexpected argument " + quoted_input(arg) + " (see --help)");
            }
            throw UsageError("unknown option " + quoted_input(arg) + " (see --help)");
        }
        std::string_view value;
        if (known->takes_value) {
            // Tests for the presence of an inline value, not its length: "--scale=" does not reach
            // for the next argument but passes on an empty text, which parse_whole refuses.
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like: "--keys --mute" makes
                // "--mute" the file name. Advancing `i` keeps it from being read again as an
                // option.
                value = args[++i];
            } else {
                throw UsageError(std::string(arg) + " needs a value (see --help)");
            }
        } else if (inline_value) {
            throw UsageError(std::string(arg) + " takes no value");
        }
        known->apply(options, value);
        if (known->window_only) window_option = known->name;
    }
    // With several window options the message names the last: "--scale 2 --mute --headless"
    // complains about --mute.
    if (options.headless && !window_option.empty()) {
        throw UsageError(std::string(window_option) +
                         " needs the window; it cannot go with --headless");
    }
    if (options.video_path && !options.headless) {
        throw UsageError("--video needs --headless (in the window, F11 records a clip)");
    }
    if (options.read_only && !options.keys_path) {
        throw UsageError("--read-only needs --keys (a recording to watch)");
    }
    if (options.replay_old_state && !options.load_state_path) {
        throw UsageError("--replay-old-state needs --load-state");
    }
    // The optional records that the option was given, so "--video-scale 1" without --video is
    // refused although 1 is the default.
    if (options.video_scale && !options.video_path) {
        throw UsageError("--video-scale needs --video");
    }
    // --help and --version come back as plain flags and do not cut the parsing short; a bad
    // argument beside them still throws.
    return options;
}

// The text after host_keys opens with a line break, so "Window:" starts a new line even when
// host_keys does not end in one. Ranges and defaults are spelled out by hand here and must follow
// any change to the limits in option_table or options.h.
std::string usage_text(std::string_view host_keys) {
    return R"(Usage: mrvosk [OPTIONS]
Plays Mr. Vosk in a window. Keys: W A S D move, arrows pan, Left Shift speeds up,
Space sets a marker, N ghost mode, 1-5 sounds, Esc quits.
Gamepad: D-pad or left stick walk, right stick looks, A sets a marker, right shoulder
or trigger speeds up, Back quits, Start leaves the title and level screens.
With --keys the window plays the script as a recording to watch.

Host keys (the window keeps them; they never reach the game):
)" + std::string(host_keys) +
           R"(
Window:
  --scale N            initial window size, N times 320x240 (1-16)
  --fullscreen         start in fullscreen
  --mute               no sound
  --overlay            show the frame counter and the game's keys held (Insert)
  --read-only          with --keys: only watch; the game's keys do not take over
  --record FILE        write the session's keys as a key script (replay with --headless)
  --run-ahead N        show the picture N retraces ahead (0-4, default 0): keys show up
                       N/70 s sooner; only the real game is heard, recorded and saved
  --load-state FILE    start from a saved state; given alone while a window runs, the
                       file opens in that window instead (as a file dropped on it)
  The window's size and place, fullscreen, mute, run-ahead and the overlay are kept in
  $XDG_CONFIG_HOME/mrvosk/settings.conf (~/.config/mrvosk/settings.conf); an option given
  here wins for this run.

Automation:
  --headless           no window, no sound device; virtual time, the same run every time
  --time SECONDS       calendar time the PC's clock starts at (default: now)
  --keys FILE          key script: lines "RETRACE down|up KEY", # comments
  --max-retraces N     fail if the game has not ended by retrace N (headless default 1000000)
  --shot R:FILE.png    save the frame shown after retrace R (repeatable)
  --wav FILE           save the speaker's sound as 48 kHz 16-bit mono WAV
  --trace FILE         write the game's state as JSON Lines
  --save-state R:FILE  save the machine and the game after retrace R (repeatable)
  --load-state FILE    start from a saved state; --keys events go on after its retrace
  --replay-old-state   with --load-state, a state of another mrvosk version is played again
                       from power-on through the keys it carries (says how long that takes)
  --video FILE         save the run as a clip with sound: .mkv lossless (H.264 RGB and FLAC),
                       .mp4 (H.264 and AAC) or .webm (VP9 and Opus); every retrace a frame
  --video-scale N      enlarge each pixel to N x N before encoding (1-8, default 1)

  --help               this text
  --version            the version
)";
}

}  // namespace host
