/*
 * Formats the expected time of a replay and tells whether a state comes from a different program
 * version.
 */
#include "host/state/older_replay.h"

#include <cstdio>

namespace host {

std::string replay_estimate(std::uint64_t retraces) {
    const double seconds = static_cast<double>(retraces) / kReplayedRetracesPerSecond;
    if (seconds < 0.1) return "under 0.1 s";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

bool made_by_another_version(std::span<const std::uint8_t> bytes) {
    const std::optional<std::string> version = state_program_version(bytes);
    // Bytes that yield no version give false, just as a matching version does.
    return version && *version != program_version();
}

}  // namespace host
