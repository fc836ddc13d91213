// The window's clip on its own, with a sink that keeps what it is given: played retraces are one
// frame each whatever the wall clock does, a pause fills its wall-clock time with the picture
// shown and silence, the sound stays on the frames' sample grid, and a failing encoder stops the
// clip without holding up the window.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>

#include "host/base/errors.h"
#include "host/clip/clip_timing.h"
#include "host/clip/live_clip.h"
#include "platform/display_timeline.h"

namespace host {
namespace {

using Clock = LiveClip::Clock;

struct Taken {
    std::vector<std::uint32_t> frames;  // each frame's first pixel
    std::vector<std::int16_t> samples;
    bool finished = false;
};

class KeepingSink final : public ClipSink {
  public:
    KeepingSink(Taken& taken, int fail_at_frame) : taken_(taken), fail_at_(fail_at_frame) {}
    void add_frame(const platform::Frame& frame) override {
        if (static_cast<int>(taken_.frames.size()) == fail_at_) {
            throw RunError("cannot write 'c.mp4': No space left on device");
        }
        taken_.frames.push_back(frame.pixels[0]);
    }
    void add_samples(std::span<const std::int16_t> samples) override {
        taken_.samples.insert(taken_.samples.end(), samples.begin(), samples.end());
    }
    void finish() override { taken_.finished = true; }

  private:
    Taken& taken_;
    int fail_at_;
};

platform::Frame picture(std::uint32_t id) {
    platform::Frame frame;
    frame.pixels.fill(id);
    return frame;
}

constexpr auto kRetrace = std::chrono::nanoseconds(platform::timeline::kDotsPerFrame *
                                                   1'000'000'000 / platform::timeline::kDotClockHz);

std::uint64_t grid_samples(std::uint64_t frames) {
    return frames * clip_timing::kSampleRate * clip_timing::kFrameRateDenominator /
           clip_timing::kFrameRateNumerator;
}

// Plays retraces first..last with a tone switched on at `tone_at`, each `step` of wall time
// after the one before.
Clock::time_point play(LiveClip& clip, std::uint64_t first, std::uint64_t last,
                       std::uint64_t tone_at, Clock::time_point now, Clock::duration step) {
    using platform::timeline::retrace_start;
    for (std::uint64_t r = first; r <= last; ++r, now += step) {
        std::vector<platform::SpeakerChange> changes;
        if (r == tone_at) changes.push_back({retrace_start(r) + 100, true, 2000});
        clip.played(picture(static_cast<std::uint32_t>(r)), changes, retrace_start(r + 1),
                    r > tone_at, 2000, now);
    }
    return now;
}

TEST(LiveClip, EveryPlayedRetraceIsOneFrameHoweverLateItCame) {
    Taken taken;
    const Clock::time_point start = Clock::now();
    LiveClip clip(std::make_unique<KeepingSink>(taken, -1), start);
    // Retraces that come late and early by turns (a busy machine), then a stall of a second.
    Clock::time_point now = play(clip, 1, 20, 5, start, kRetrace * 3 / 2);
    now = play(clip, 21, 40, 5, now, kRetrace / 2);
    play(clip, 41, 41, 5, now + std::chrono::seconds(1), kRetrace);
    clip.finish();
    ASSERT_EQ(taken.frames.size(), 41u);
    for (std::uint32_t r = 1; r <= 41; ++r) EXPECT_EQ(taken.frames[r - 1], r);
    EXPECT_TRUE(taken.finished);
    // The tone of retrace 5 sounds from its frame on, and not before.
    const std::uint64_t frame_5 = grid_samples(4);
    EXPECT_TRUE(std::all_of(taken.samples.begin(), taken.samples.begin() + frame_5 - 1,
                            [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::any_of(taken.samples.begin() + frame_5, taken.samples.begin() + frame_5 + 40,
                            [](std::int16_t s) { return s != 0; }));
    EXPECT_NEAR(static_cast<double>(taken.samples.size()), static_cast<double>(grid_samples(41)),
                1.0);
}

TEST(LiveClip, APauseFillsItsTimeWithThePictureShownAndSilence) {
    Taken taken;
    const Clock::time_point start = Clock::now();
    LiveClip clip(std::make_unique<KeepingSink>(taken, -1), start);
    Clock::time_point now = play(clip, 1, 10, 2, start, kRetrace);
    // Paused from here for two seconds; the window draws PAUSED (picture 1000) once.
    clip.shown(picture(1000), now);
    clip.catch_up(now + std::chrono::milliseconds(500));
    clip.catch_up(now + std::chrono::seconds(2));
    const std::size_t before_play_on = taken.samples.size();
    now += std::chrono::seconds(2);
    play(clip, 11, 20, 2, now, kRetrace);
    clip.finish();

    // 140 retrace times in two seconds, give or take the one the pause began in.
    const auto paused = std::count(taken.frames.begin(), taken.frames.end(), 1000u);
    EXPECT_NEAR(static_cast<double>(paused), 2.0 / (1796.0 / 125875.0), 1.0);
    ASSERT_EQ(taken.frames.size(), 20u + paused);
    EXPECT_EQ(taken.frames[9], 10u);
    EXPECT_EQ(taken.frames[10], 1000u);
    EXPECT_EQ(taken.frames.back(), 20u);
    // Silence while paused, the tone again after it, and the sound still on the frames' grid.
    EXPECT_TRUE(std::all_of(taken.samples.begin() + grid_samples(11),
                            taken.samples.begin() + grid_samples(10 + paused),
                            [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::any_of(taken.samples.begin() + static_cast<std::ptrdiff_t>(before_play_on),
                            taken.samples.end(), [](std::int16_t s) { return s != 0; }));
    EXPECT_NEAR(static_cast<double>(taken.samples.size()),
                static_cast<double>(grid_samples(taken.frames.size())), 2.0);
}

TEST(LiveClip, AFailingEncoderStopsTheClipWithoutHoldingUpTheWindow) {
    Taken taken;
    const Clock::time_point start = Clock::now();
    LiveClip clip(std::make_unique<KeepingSink>(taken, 3), start);
    // Far more frames than the queue holds: the window must never wait for a dead encoder.
    play(clip, 1, 1000, 1000, start, kRetrace);
    for (int i = 0; i < 100 && !clip.failure(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(clip.failure(), "cannot write 'c.mp4': No space left on device");
    EXPECT_THROW(clip.finish(), RunError);
    EXPECT_FALSE(taken.finished);
    EXPECT_EQ(taken.frames.size(), 3u);
}

TEST(LiveClip, AClipLeftUnfinishedIsNotPutInPlace) {
    Taken taken;
    {
        LiveClip clip(std::make_unique<KeepingSink>(taken, -1), Clock::now());
        play(clip, 1, 5, 5, Clock::now(), kRetrace);
    }
    EXPECT_FALSE(taken.finished);
}

}  // namespace
}  // namespace host
