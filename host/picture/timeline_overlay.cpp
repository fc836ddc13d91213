/*
 * Turns a retrace number into a clock text, and draws the note box and the bottom strip straight
 * into the caller's frame. Both drawings dim their background before writing on it; the strip
 * takes its position, range and mode from one TimelineView.
 */
#include "host/picture/timeline_overlay.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/picture/host_text.h"
#include "platform/display_timeline.h"

namespace host {
namespace {

constexpr int kWidth = platform::Frame::kWidth;
constexpr int kHeight = platform::Frame::kHeight;
constexpr int kStripHeight = kHeight - kTimelineBarTop;
constexpr std::uint32_t kBarBack = platform::Frame::pack(70, 70, 70);
constexpr std::uint32_t kBarFill = platform::Frame::pack(230, 190, 60);

}  // namespace

std::string retrace_clock(std::uint64_t retrace) {
    // Multiplied before dividing, so that the fraction of a second each frame lasts is not lost;
    // the result rounds down, and 75.9 seconds reads 1:15.
    const std::uint64_t seconds =
        retrace * platform::timeline::kDotsPerFrame / platform::timeline::kDotClockHz;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

// One dim box for every line of the note ('\n' between them).
void draw_note(platform::Frame& frame, std::string_view note) {
    constexpr int kLineHeight = 9;
    std::vector<std::string_view> lines;
    // An empty note or a trailing '\n' still adds an empty line, so the box is at least one line
    // high.
    for (std::size_t from = 0;;) {
        const std::size_t end = note.find('\n', from);
        lines.push_back(note.substr(from, end == std::string_view::npos ? end : end - from));
        if (end == std::string_view::npos) break;
        from = end + 1;
    }
    int width = 0;
    for (const std::string_view line : lines) width = std::max(width, text_width(line, 1));
    dim_rect(frame, 2, 2, width + 6, 3 + kLineHeight * static_cast<int>(lines.size()), 1, 3);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        write_text(frame, lines[i], 5, 4 + kLineHeight * static_cast<int>(i), 1);
    }
}

// The strip over the picture's bottom rows: the mode and the clock on the left, the retrace on
// the right, and a two-row bar filled up to the position.
void draw_timeline(platform::Frame& frame, const TimelineView& view) {
    const int top = kTimelineBarTop;
    dim_rect(frame, 0, top, kWidth, kStripHeight, 1, 3);
    const std::string left = std::string(view.mode) + "  " + retrace_clock(view.retrace) + " / " +
                             retrace_clock(view.last);
    write_text(frame, left, 3, top + 1, 1);
    const std::string right = "R " + std::to_string(view.retrace);
    write_text(frame, right, kWidth - 3 - text_width(right, 1) - 1, top + 1, 1);
    // At least 1, so that a range whose first and last are equal does not divide by zero below.
    const std::uint64_t span =
        std::max<std::uint64_t>(view.last - std::min(view.first, view.last), 1);
    // Clamped to keep the fill inside its track; the texts above show the retrace as given.
    const std::uint64_t done = std::clamp(view.retrace, view.first, view.last) - view.first;
    // With a range of 0 to 1000, retrace 250 fills 250 * 314 / 1000 = 78 of the 314 pixels.
    const int filled = static_cast<int>(done * (kWidth - 6) / span);
    fill_rect(frame, 3, kHeight - 3, kWidth - 6, 2, kBarBack);
    fill_rect(frame, 3, kHeight - 3, filled, 2, kBarFill);
}

}  // namespace host
