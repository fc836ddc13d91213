// The command line of mrvosk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ShotRequest {
    std::uint64_t retrace = 0;
    std::string path;
    bool operator==(const ShotRequest&) const = default;
};

struct StateSaveRequest {
    std::uint64_t retrace = 0;
    std::string path;
    bool operator==(const StateSaveRequest&) const = default;
};

struct Options {
    bool help = false;
    bool version = false;

    bool headless = false;
    std::optional<std::int64_t> calendar_time;  // --time
    std::optional<std::string> keys_path;
    std::optional<std::uint64_t> max_retraces;
    std::vector<ShotRequest> shots;
    std::optional<std::string> wav_path;
    std::optional<std::string> trace_path;
    std::vector<StateSaveRequest> state_saves;  // --save-state
    std::optional<std::string> load_state_path;
    bool replay_old_state = false;          // --replay-old-state
    std::optional<std::string> video_path;  // --video
    std::optional<int> video_scale;

    // Window only.
    std::optional<int> scale;
    bool fullscreen = false;
    bool mute = false;
    bool overlay = false;    // --overlay: the frame counter and the keys held, from the start
    bool read_only = false;  // --read-only: a recording watched that game keys do not take over
    std::optional<std::string> record_path;
    // Retraces the picture runs ahead of the game (0 to 4; host/ahead/run_ahead.h).
    std::optional<int> run_ahead;
    bool operator==(const Options&) const = default;
};

// The most retraces the picture may run ahead.
constexpr int kMostRunAhead = 4;

// Default retrace limit of a headless run (about four hours of play).
constexpr std::uint64_t kDefaultHeadlessRetraceLimit = 1'000'000;

// Throws UsageError with a one-line reason for anything it does not understand.
Options parse_options(const std::vector<std::string>& args);
// The help; host_keys is its list of host keys, one line each (the player path's table).
std::string usage_text(std::string_view host_keys);

}  // namespace host
