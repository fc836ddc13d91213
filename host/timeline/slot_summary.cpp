/*
 * Formats a slot's play time and level for display.
 */
#include "host/timeline/slot_summary.h"

namespace host {

std::string play_time(std::uint64_t retrace) {
    // Fractions are dropped: 13107 retraces give 187 seconds, shown as 3:07.
    const auto seconds = static_cast<std::uint64_t>(static_cast<double>(retrace) / 70.086);
    const std::uint64_t part = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (part < 10 ? "0" : "") + std::to_string(part);
}

std::string level_name(std::uint8_t level_number) {
    // The sum is an int, so 255 becomes 256 without wrapping.
    const int shown = level_number + 1;
    return "LEVEL " + std::string(shown < 10 ? "0" : "") + std::to_string(shown);
}

}  // namespace host
