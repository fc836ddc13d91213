// The frame counter and the key caps over a flat picture: which caps light for which key bytes,
// what the counter says, and which parts of the picture they leave alone (the status bar's item
// icons on its left, the timeline's bar when it is there).
#include "host/picture/play_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/picture/timeline_overlay.h"

namespace host {
namespace {

constexpr std::uint32_t kGrey = platform::Frame::pack(90, 90, 90);
constexpr std::uint32_t kLit = platform::Frame::pack(230, 190, 60);

struct Box {
    int left = platform::Frame::kWidth, top = platform::Frame::kHeight, right = -1, bottom = -1;
    int pixels = 0;
};

Box box_of(const platform::Frame& frame, auto wanted) {
    Box box;
    for (int y = 0; y < platform::Frame::kHeight; ++y) {
        for (int x = 0; x < platform::Frame::kWidth; ++x) {
            if (!wanted(frame.pixel(x, y))) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                   std::max(box.bottom, y), box.pixels + 1};
        }
    }
    return box;
}

platform::Frame drawn(std::vector<std::vector<std::uint8_t>> keys_down,
                      int bottom = platform::Frame::kHeight) {
    platform::Frame frame;
    frame.pixels.fill(kGrey);
    draw_play_overlay(frame,
                      {.retrace = 1234, .shown = 1234, .keys_down = keys_down, .bottom = bottom});
    return frame;
}

Box lit(const platform::Frame& frame) {
    return box_of(frame, [](std::uint32_t pixel) { return pixel == kLit; });
}

TEST(PlayOverlay, AKeyDownLightsItsOwnCapOnly) {
    EXPECT_EQ(lit(drawn({})).pixels, 0) << "no key down, no cap lit";
    const Box w = lit(drawn({{0x11}}));
    const Box s = lit(drawn({{0x1F}}));
    ASSERT_GT(w.pixels, 0);
    ASSERT_GT(s.pixels, 0);
    EXPECT_LE(w.right - w.left, 11) << "one small cap";
    EXPECT_LT(w.bottom, s.top) << "W above S";
    EXPECT_EQ(lit(drawn({{0x11}, {0x1F}})).pixels, w.pixels + s.pixels);
    // The arrow block's Up is 0xE0 0x48; the keypad's 8 (0x48 alone) is not a key the game reads.
    const Box up = lit(drawn({{0xE0, 0x48}}));
    EXPECT_GT(up.pixels, 0);
    EXPECT_GT(up.left, w.right) << "the arrows right of the walking keys";
    EXPECT_EQ(lit(drawn({{0x48}})).pixels, 0);
    EXPECT_EQ(lit(drawn({{0xE0, 0x11}})).pixels, 0) << "an extended code is no W";
    EXPECT_EQ(lit(drawn({{0x36}})).pixels, 0) << "Right Shift is not the speed key";
    EXPECT_GT(lit(drawn({{0x2A}})).pixels, w.pixels) << "Left Shift, a wide cap";
}

TEST(PlayOverlay, TheCounterAndTheCapsKeepOffTheItemIconsAndTheBar) {
    const auto changed = [](const platform::Frame& frame) {
        return box_of(frame, [](std::uint32_t pixel) { return pixel != kGrey; });
    };
    const Box at_bottom = changed(drawn({{0x11}}));
    EXPECT_EQ(at_bottom.bottom, platform::Frame::kHeight - 1) << "the counter in the status bar";
    // The ten item icons fill the status bar's left hundred columns.
    EXPECT_GT(at_bottom.left, 100);
    const Box above_bar = changed(drawn({{0x11}}, kTimelineBarTop));
    EXPECT_EQ(above_bar.bottom, kTimelineBarTop - 1);
    EXPECT_GT(above_bar.top, platform::Frame::kHeight / 2) << "still in the corner";
}

TEST(PlayOverlay, TheCounterSaysWhichRetraceIsShown) {
    struct Case {
        std::uint64_t retrace, shown;
        std::string text;
    };
    for (const Case& test : {Case{0, 0, "R 0  0:00"}, Case{4206, 4206, "R 4206  1:00"},
                             Case{1234, 1236, "R 1234  SHOWN 1236  0:17"}}) {
        EXPECT_EQ(frame_counter_text({.retrace = test.retrace, .shown = test.shown}), test.text);
    }
}

}  // namespace
}  // namespace host
