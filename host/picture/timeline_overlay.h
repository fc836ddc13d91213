// The host's notes on the picture about the timeline: a short note in a corner ("STATE 2
// SAVED"), and while watching a recording, rewinding or paused, a thin bar along the bottom with
// the position, the time and the retrace. Drawn on a copy; the machine's picture stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/frame.h"

namespace host {

struct TimelineView {
    std::uint64_t retrace = 0;  // shown
    std::uint64_t first = 0;    // the range the bar spans
    std::uint64_t last = 0;
    std::string_view mode;  // "PLAY 2X", "PAUSED", "REWIND", ...
};

// The first row of the bar along the bottom.
constexpr int kTimelineBarTop = platform::Frame::kHeight - 13;

// "M:SS" of the time from power-on to a retrace.
std::string retrace_clock(std::uint64_t retrace);

// The host's note in the top left corner, one line or more ('\n' between them).
void draw_note(platform::Frame& frame, std::string_view note);
void draw_timeline(platform::Frame& frame, const TimelineView& view);

}  // namespace host
