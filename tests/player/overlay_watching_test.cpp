// The overlay through the player's path while a recording is watched: the keys lit are the
// recording's at the retrace shown, and the counter and the caps stay above the timeline's bar.
#include <gtest/gtest.h>

#include <map>

#include "fake_run.h"
#include "host/picture/timeline_overlay.h"
#include "host/player/player_path.h"

namespace host::test {
namespace {

constexpr std::uint32_t kLit = platform::Frame::pack(230, 190, 60);

struct Seen {
    int lit = 0;
    int lowest_row_drawn = -1;
};

// What the overlay drew on the picture of one retrace (the bar below is drawn in its colour too).
Seen seen(const platform::Frame& picture, const platform::Frame& overlaid) {
    Seen result;
    for (int y = 0; y < platform::Frame::kHeight; ++y) {
        for (int x = 0; x < platform::Frame::kWidth; ++x) {
            if (overlaid.pixel(x, y) == picture.pixel(x, y)) continue;
            result.lowest_row_drawn = y;
            if (overlaid.pixel(x, y) == kLit) ++result.lit;
        }
    }
    return result;
}

TEST(OverlayWatching, TheKeysLitAreTheRecordingsAndTheBarStaysClear) {
    // D held from 10 to 30 in the recording, W from 50 to 60.
    KeyLog watched;
    watched.append({10, {0x20}, true});
    watched.append({30, {0xA0}, false});
    watched.append({50, {0x11}, true});
    watched.append({60, {0x91}, false});
    watched.append({200, {0x39}, true});
    FakeRun run;
    PlayerPath path({.machine = run,
                     .watched = watched,
                     .timeline = {.keyframe_every = 16, .seek_keyframe_every = 64, .history = 500},
                     .read_only = true});
    path.set_overlay(true);
    std::map<std::uint64_t, Seen> by_retrace;
    for (int played = 0; played < 80;) {
        const std::uint64_t retrace = run.next_retrace();
        if (path.wants_frame(PlayerPath::Clock::now())) run.compose();
        if (run.arrived) {
            path.arrive(retrace, run.frame);
        } else {
            path.begin_retrace(retrace, run.keyboard, run.frame);
            path.take_input(run.keyboard, PlayerPath::Clock::now());
            if (path.played()) {
                ++played;
                const platform::Frame& picture = path.picture(run.frame, PlayerPath::Clock::now());
                const platform::Frame copy = picture;
                by_retrace[retrace] = seen(copy, path.overlaid(copy, 0));
            }
        }
        path.end_retrace();
    }
    ASSERT_TRUE(by_retrace.contains(5) && by_retrace.contains(70));
    EXPECT_EQ(by_retrace[5].lit, 0);
    EXPECT_GT(by_retrace[20].lit, 0) << "D, down in the recording";
    EXPECT_EQ(by_retrace[40].lit, 0);
    EXPECT_GT(by_retrace[55].lit, 0) << "W, down in the recording";
    EXPECT_EQ(by_retrace[70].lit, 0);
    for (const auto& [retrace, drawn] : by_retrace) {
        EXPECT_LT(drawn.lowest_row_drawn, kTimelineBarTop) << "over the bar at " << retrace;
    }
}

}  // namespace
}  // namespace host::test
