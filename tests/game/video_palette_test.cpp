// Palette uploads and the per-frame palette work, read back from the DAC.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/palette.h"
#include "shell/game_state.h"
#include "tests/game/video_harness.h"
#include "video/palette.h"

namespace {

using namespace vosk;
using Rgb = std::array<std::uint8_t, 3>;

class PaletteTest : public video_test::VideoMachine {
  protected:
    Rgb dac(int index) { return pc.vga().dac_entry(index); }
};

TEST_F(PaletteTest, WritePaletteDividesByFourFromTheFirstEntryOn) {
    const Rgb before_first = dac(9);
    const Rgb after_last = dac(12);
    // Each component is divided down to the six bits a DAC register holds, rounding down: 3 gives
    // 0, 4 gives 1 and 255 gives 63. The neighbours 9 and 12 are read beforehand, so an upload
    // that starts early or runs long shows.
    const std::uint8_t source[] = {255, 3, 4, 128, 0, 252};

    write_palette(10, 2, source);

    EXPECT_EQ(dac(10), (Rgb{63, 0, 1}));
    EXPECT_EQ(dac(11), (Rgb{32, 0, 63}));
    EXPECT_EQ(dac(9), before_first);
    EXPECT_EQ(dac(12), after_last);
}

TEST_F(PaletteTest, SetDacEntryPassesTheValuesUndivided) {
    set_dac_entry(112, 255, 112, 5);
    // The DAC keeps the low six bits, so 255 reads back as 63 and 112 as 112 - 64 = 48.
    EXPECT_EQ(dac(112), (Rgb{63, 48, 5}));
}

TEST_F(PaletteTest, BlinkStepFollowsTheCounterAndFadesUploadTheWorkingPalette) {
    struct Case {
        std::uint8_t counter, fade;
        std::uint8_t red;  // colour 112 in the DAC afterwards
        std::uint8_t counter_after;
    };
    // Without a fade, bit 3 of the counter picks the red: 7 gives 48, 8 gives 63, and 255 gives 63
    // before the counter wraps to 0. A non-zero fade state leaves the counter alone and shows the
    // working palette's 56 / 4 = 14.
    const Case cases[] = {
        {0, 0, 48, 1},   {7, 0, 48, 8},   {8, 0, 63, 9}, {15, 0, 63, 16},
        {16, 0, 48, 17}, {255, 0, 63, 0}, {8, 1, 14, 8}, {8, 3, 14, 8},
    };
    load_default_palette();
    working_palette[3 * blink_colour] = 56;  // a faded 112: 14 in the DAC
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << int(c.counter) << " fade " << int(c.fade));
        // Marker values: an entry that still reads 1, 1, 1 after the step was not written by it.
        set_dac_entry(blink_colour, 1, 1, 1);
        set_dac_entry(0, 1, 1, 1);
        blink_counter = c.counter;
        fade_state = c.fade;

        palette_step();

        EXPECT_EQ(dac(blink_colour), (Rgb{c.red, 0, 0}));
        EXPECT_EQ(blink_counter, c.counter_after);
        // Only a fade uploads the whole table (entry 0 is black in it).
        EXPECT_EQ(dac(0), (c.fade != 0 ? Rgb{0, 0, 0} : Rgb{1, 1, 1}));
    }
}

TEST_F(PaletteTest, BlinkPausesDuringAFadeAndResumesWhereItStopped) {
    load_default_palette();
    write_palette(0, 256, working_palette.data());
    EXPECT_EQ(dac(blink_colour), (Rgb{28, 0, 0})) << "the default colour until the first blink";

    blink_counter = 6;
    std::vector<int> reds;
    // The counter goes from 6 to 7 on the first pass and then waits. The two dims take red from
    // 112 to 96 and 80, which is 24 and 20 in the DAC. The last three passes use counters 7, 8 and
    // 9, giving 48, 63, 63.
    const std::uint8_t fades[] = {0, 1, 1, 2, 3, 0, 0, 0};
    for (std::uint8_t fade : fades) {
        fade_state = fade;
        if (fade == 1) dim_working_palette();
        palette_step();
        reds.push_back(dac(blink_colour)[0]);
    }
    EXPECT_EQ(reds, (std::vector<int>{48, 24, 20, 20, 20, 48, 63, 63}));
    EXPECT_EQ(blink_counter, 10);
}

TEST_F(PaletteTest, DimWorkingPaletteLowersBySixteenAndReportsWhatWasLeft) {
    struct Case {
        std::uint8_t before, after;
        bool left;
    };
    const Case cases[] = {
        {0, 0, false}, {16, 0, false}, {17, 1, true}, {252, 236, true}, {255, 239, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before));
        working_palette.fill(0);
        // The last component is the sole non-zero one, so the dimming has to reach the end of the
        // table to lower and report it.
        working_palette[767] = c.before;
        EXPECT_EQ(dim_working_palette(), c.left);
        EXPECT_EQ(working_palette[767], c.after);
    }
}

TEST_F(PaletteTest, DefaultPaletteFadesToBlackInSixteenSteps) {
    load_default_palette();
    EXPECT_EQ(working_palette, default_palette);
    // Starts at 1 because the call that returns false is not counted in the loop. A component of
    // 255 is down to 15 after fifteen calls and stops at 0 on the sixteenth.
    int steps = 1;
    while (dim_working_palette()) ++steps;
    EXPECT_EQ(steps, 16);
    for (std::uint8_t component : working_palette) ASSERT_EQ(component, 0);
}

}  // namespace
