/*
 * Feeds chosen clock readings to the frame-rate counter and runs the palette fade to its end,
 * checking the globals both leave behind. Each pass adds its clock difference to a running total
 * that wraps as a signed 16-bit value; once the total passes 1000 ms, the passes counted before
 * this one are recorded, 1000 is taken off and counting restarts at 1. The first test supplies the
 * clock itself, and the second takes it from the machine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/palette.h"
#include "platform/pc.h"
#include "shell/game_state.h"
#include "video/hardware.h"
#include "video/palette.h"

namespace {

std::vector<int> repeat(int count, int gap_ms) {
    return std::vector<int>(count, gap_ms);
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct FrameRateCase {
    const char* what;
    std::vector<int> gaps_ms;  // clock advance before each pass
    int last_fps, fps_frames, fps_elapsed_ms;
};

// The clock starts just below the 16-bit wrap, so every case also crosses it.
TEST(ShellFrameRate, WindowsCloseCarryAndWrapOnSixteenBits) {
    // Nineteen passes of 55 ms total 1045, so the nineteenth closes the window with 18 recorded
    // and 45 carried. A 40 s gap reads as 40000 - 65536 = -25536, and 26 passes of 1000 bring that
    // only to 464.
    const std::vector<FrameRateCase> cases = {
        {"closes past 1000 ms, carries the excess, counts the closing pass next", repeat(19, 55),
         18, 1, 45},
        {"exactly 1000 ms does not close", {1000}, 0, 1, 1000},
        {"the next pass closes it", {1000, 1}, 1, 1, 1},
        {"a pause records the count from before it", concat({repeat(5, 14), {3500}}), 5, 1, 2570},
        {"then one per pass", concat({repeat(5, 14), {3500}, repeat(2, 14)}), 1, 1, 598},
        {"until the excess is used up", concat({repeat(5, 14), {3500}, repeat(3, 14)}), 1, 2, 612},
        {"a pause of 32.768 s turns negative", {32768}, 0, 1, -32768},
        {"40 s wraps negative and no window closes", concat({{40000}, repeat(26, 1000)}), 0, 27,
         464},
        {"until it climbs above 1000, recording every pass meanwhile",
         concat({{40000}, repeat(27, 1000)}), 27, 1, 464},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vosk::fps_frames = vosk::fps_elapsed_ms = vosk::last_fps = 0;
        std::uint16_t now = 65000;
        vosk::fps_last_clock = now;
        for (int gap : c.gaps_ms) {
            now = static_cast<std::uint16_t>(now + gap);
            vosk::measure_frame_rate_at(now);
        }
        EXPECT_EQ(vosk::last_fps, c.last_fps);
        EXPECT_EQ(vosk::fps_frames, c.fps_frames);
        EXPECT_EQ(vosk::fps_elapsed_ms, c.fps_elapsed_ms);
        EXPECT_EQ(vosk::fps_last_clock, now);
    }
}

TEST(ShellFrameRate, ReadsTheLowSixteenBitsOfTheMachineClock) {
    platform::Pc pc;
    vosk::hw::bind_machine(pc);
    pc.time().sleep_until(pc.time().now() + 25'175'000ull * 70);  // 70 s: past 65536 ms
    const auto now = static_cast<std::uint16_t>(pc.clock_ms());
    // Setting the last reading 123 behind fixes the expected difference whatever the clock says;
    // the cast keeps this right even when now is below 123.
    vosk::fps_last_clock = static_cast<std::uint16_t>(now - 123);
    vosk::measure_frame_rate();
    EXPECT_EQ(vosk::fps_last_clock, now);
    EXPECT_EQ(vosk::fps_elapsed_ms, 123);
}

TEST(ShellFadeStep, SixteenStepsFromTheDefaultPaletteEndInBlack) {
    vosk::load_default_palette();
    vosk::fade_state = 1;
    for (int step = 1; step <= 16; ++step) {
        vosk::fade_step();
        int mismatches = 0;
        for (int i = 0; i < vosk::PALETTE_BYTES; ++i) {
            const int start = vosk::default_palette[i];
            // Expected values come from the default palette, not from the step before, so errors
            // cannot build up unseen: 100 is 4 after six steps and 0 after seven.
            const int expected = start > 16 * step ? start - 16 * step : 0;
            mismatches += vosk::working_palette[i] != expected;
        }
        EXPECT_EQ(mismatches, 0) << "step " << step;
        EXPECT_EQ(vosk::fade_state, step < 16 ? 1 : 2) << "step " << step;
    }
}

}  // namespace
