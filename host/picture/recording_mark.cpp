/*
 * Copies the frame it is given, draws a dot and its text into the copy and returns that, so the
 * caller's frame stays untouched.
 */
#include "host/picture/recording_mark.h"

#include "host/picture/host_text.h"

namespace host {
namespace {

constexpr int kMargin = 4;
constexpr int kDotSize = 7;
constexpr std::uint32_t kRed = platform::Frame::pack(0xE0, 0x20, 0x20);
constexpr std::uint32_t kShadow = platform::Frame::pack(0x10, 0x10, 0x10);

// A 7 x 7 disc: the rows' half widths.
constexpr int kDotHalfWidths[kDotSize] = {1, 2, 3, 3, 3, 2, 1};

void draw_dot(platform::Frame& frame, int left, int top, std::uint32_t pixel) {
    for (int row = 0; row < kDotSize; ++row) {
        const int half = kDotHalfWidths[row];
        // Column 3 is the disc's middle: a half width of 1 fills columns 2 to 4, and 3 fills all
        // seven.
        fill_rect(frame, left + 3 - half, top + row, 2 * half + 1, 1, pixel);
    }
}

}  // namespace

platform::Frame with_recording_mark(const platform::Frame& frame) {
    platform::Frame marked = frame;
    constexpr char kText[] = "REC";
    const int text_left = platform::Frame::kWidth - kMargin - text_width(kText, 1);
    const int dot_left = text_left - 3 - kDotSize;
    // The shadow goes first, one pixel right and down, so that the red leaves only its edge
    // showing.
    draw_dot(marked, dot_left + 1, kMargin + 1, kShadow);
    draw_dot(marked, dot_left, kMargin, kRed);
    write_text(marked, kText, text_left, kMargin, 1);
    return marked;
}

}  // namespace host
