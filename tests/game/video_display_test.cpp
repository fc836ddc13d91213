// The planar mode's memory map, page flipping and the split screen, seen in the planes, the
// registers and the composed frames of a real machine.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/display_timeline.h"
#include "tests/game/video_harness.h"
#include "video/display.h"

namespace {

using namespace vosk;
using namespace video_test;

class DisplayTest : public VideoMachine {};

TEST_F(DisplayTest, InitVideoLayoutSetsTheStateAndClearsStatusPagesAndCacheOnly) {
    // A non-zero fill makes both errors visible: a byte that should have been cleared and one that
    // should have been left alone.
    fill_all([](int, std::uint16_t) { return std::uint8_t{0xA5}; });
    select_planes(0x01);  // the layout must open all four planes itself
    const std::uint8_t mode_control = pc.vga().attribute(0x10);

    init_video_layout();

    EXPECT_EQ(vram.segment, 0xA000);
    EXPECT_EQ(vram.offset, 0);
    EXPECT_EQ(screen_stride, 84);
    // The status area takes the first 1008 bytes, 12 rows of 84. Each page is 17472 bytes, 208
    // rows, which puts the second page at 1008 + 17472 = 18480 and the cache at 35952.
    EXPECT_EQ(show_page, 1008);
    EXPECT_EQ(draw_page, 18480);
    EXPECT_EQ(tile_cache_base, 35952);
    // Clearing covers one page size of the cache; everything above it must keep the fill in all
    // planes.
    const int cleared_end = TILE_CACHE + PAGE_SIZE;
    int wrong = 0;
    for (int plane = 0; plane < video_test::PLANES; ++plane) {
        for (int offset = 0; offset < 65536; ++offset) {
            const std::uint8_t expected = offset < cleared_end ? 0 : 0xA5;
            wrong += pc.vga().plane_byte(plane, static_cast<std::uint16_t>(offset)) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pc.vga().crtc(0x13), 42);  // 84-byte rows
    // Bit 0x20 makes the VGA drop the pixel panning below the split, so the status area does not
    // shift with the play window. The other mode bits must survive.
    EXPECT_EQ(pc.vga().attribute(0x10), mode_control | 0x20);
}

TEST_F(DisplayTest, ScreenStaysBlankUntilTheFirstWriteDisplayStart) {
    init_video_layout();
    // Both pages are white, so the result does not depend on which one the flip shows.
    const auto white = [](int, int) { return std::uint8_t{15}; };
    paint(PAGE_A, white);
    paint(PAGE_B, white);
    const auto count_pixels = [&](std::uint8_t component) {
        int count = 0;
        for (std::uint8_t value : pc.last_frame().rgb_bytes()) count += value == component;
        return count;
    };
    // Three colour components per pixel, since the lambda counts bytes and not pixels.
    constexpr int ALL = platform::Frame::kWidth * platform::Frame::kHeight * 3;

    pc.run_to_next_retrace();
    EXPECT_EQ(count_pixels(0), ALL);
    flip_pages(0, 0);
    pc.run_to_next_retrace();
    EXPECT_EQ(count_pixels(0), ALL) << "a flip alone writes no register";

    write_display_start(0);
    pc.run_to_next_retrace();
    EXPECT_EQ(count_pixels(255), ALL);
}

TEST_F(DisplayTest, FlipPagesComputesTheStartAndWriteDisplayStartProgramsIt) {
    struct Case {
        std::int16_t pan_x, pan_y;
        int start_advance;
        std::uint8_t panning;
    };
    // The start advances by pan_y * 84 + pan_x / 4, because one address holds four pixels, one per
    // plane. The remainder goes to the panning register, doubled as 256-colour mode needs. Pan 6,2
    // gives 168 + 1 = 169 and 2 * 2 = 4.
    const Case cases[] = {
        {0, 0, 0, 0},  {16, 16, 16 * 84 + 4, 0}, {5, 0, 1, 2}, {0, 4, 4 * 84, 0},
        {3, 1, 84, 6}, {6, 2, 2 * 84 + 1, 4},
    };
    init_video_layout();
    std::vector<std::pair<std::uint16_t, bool>> accesses;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan_x << "," << c.pan_y);
        // Set again for every row, so that the flip always goes from A to B and the expected start
        // can be counted from PAGE_B.
        show_page = PAGE_A;
        draw_page = PAGE_B;

        flip_pages(c.pan_x, c.pan_y);
        EXPECT_EQ(show_page, PAGE_B);
        EXPECT_EQ(draw_page, PAGE_A);
        const int start = PAGE_B + c.start_advance;
        EXPECT_EQ(display_start, start);
        // Each command word has the register index in its low byte and the value in its high byte.
        // For pan 6,2 the start is 18480 + 169 = 0x48D9, so the words are 0x480C and 0xD90D.
        EXPECT_EQ(start_high_cmd, (start & 0xFF00) | 0x0C);
        EXPECT_EQ(start_low_cmd, ((start & 0xFF) << 8) | 0x0D);

        accesses.clear();
        // Installed after the flip and removed right after the write, so the list holds the
        // accesses of write_display_start alone.
        pc.set_port_observer(
            [&](std::uint16_t port, bool is_write) { accesses.emplace_back(port, is_write); });
        write_display_start(c.pan_x);
        pc.set_port_observer(nullptr);
        // Two word outs of index and value, the flip-flop reset, then index and data bytes.
        const std::vector<std::pair<std::uint16_t, bool>> expected = {
            {0x3D4, true}, {0x3D4, true}, {0x3DA, false}, {0x3C0, true}, {0x3C0, true}};
        // The order matters: reading 0x3DA makes the next write to 0x3C0 count as an index.
        // Without it the index could be taken as data.
        EXPECT_EQ(accesses, expected);
        EXPECT_EQ(pc.vga().crtc(0x0C), start >> 8);
        EXPECT_EQ(pc.vga().crtc(0x0D), start & 0xFF);
        // Index 0x13 with bit 0x20 set; with that bit clear the attribute controller would blank
        // the screen.
        EXPECT_EQ(pc.vga().attribute_index(), 0x33);
        EXPECT_EQ(pc.vga().attribute(0x13), c.panning);

        flip_pages(c.pan_x, c.pan_y);
        EXPECT_EQ(show_page, PAGE_A);
        EXPECT_EQ(draw_page, PAGE_B);
    }
}

// Page and status area get different colour patterns and the DAC tells each index back, so every
// screen pixel shows which page pixel or status pixel it came from.
TEST_F(DisplayTest, FrameShowsThePannedWindowAndTheSplitShowsTheStatusArea) {
    struct Case {
        std::int16_t pan_x, pan_y;
        bool split;
    };
    // The title screen's flip comes before the split is turned on; the rest are play frames.
    const Case cases[] = {{0, 4, false}, {16, 16, true}, {5, 3, true}, {0, 0, true}, {3, 16, true}};
    // One pixel sideways changes the index by 5 and one row by 17, so a window that is off by one
    // shows up as wrong pixels.
    const auto page_colour = [](int x, int y) { return std::uint8_t((x * 5 + y * 17) & 0xFF); };
    const auto status_colour = [](int x, int y) {
        return std::uint8_t((x * 3 + y * 29 + 128) & 0xFF);
    };
    init_video_layout();
    load_index_ramp();
    paint(PAGE_A, page_colour);
    paint(PAGE_B, page_colour);
    paint(STATUS_AREA, status_colour, STATUS_AREA_ROWS);

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan_x << "," << c.pan_y);
        // Nothing in the loop turns the split off again, so the row without it has to come first.
        if (c.split) enable_split_screen();
        flip_pages(c.pan_x, c.pan_y);
        write_display_start(c.pan_x);
        pc.run_to_next_retrace();

        const int window_rows = c.split ? 188 : 200;
        int wrong = 0;
        for (int y = 0; y < platform::Frame::kHeight; ++y) {
            for (int x = 0; x < platform::Frame::kWidth; ++x) {
                // The pan applies to the page part only. With pan 5,3 the top left pixel shows
                // page pixel (5,3), index 25 + 51 = 76, while row 188 starts at status pixel
                // (0,0).
                const int expected = y < window_rows ? page_colour(x + c.pan_x, y + c.pan_y)
                                                     : status_colour(x, y - window_rows);
                wrong += ramp_index(pc.last_frame(), x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Mode 13h has line compare bit 8 set already; cleared here, so that the split must set it.
TEST_F(DisplayTest, SplitScreenPutsTheLineCompareAt375AndKeepsTheOtherBits) {
    init_video_layout();
    pc.out(0x3D4, 0x07);
    pc.out(0x3D5, pc.vga().crtc(0x07) & ~0x10);
    const std::uint8_t overflow = pc.vga().crtc(0x07);
    const std::uint8_t max_scan_line = pc.vga().crtc(0x09);
    // The bit must be set beforehand, or the check that the split clears it would prove nothing.
    ASSERT_NE(max_scan_line & 0x40, 0);

    enable_split_screen();

    // Line compare 375 is 0x177, spread over three registers: bit 8 goes to bit 0x10 here, bit 9
    // (zero) to bit 0x40 of register 0x09, and the low byte 0x77 to register 0x18.
    EXPECT_EQ(pc.vga().crtc(0x07), overflow | 0x10);
    EXPECT_EQ(pc.vga().crtc(0x09), max_scan_line & ~0x40);
    EXPECT_EQ(pc.vga().crtc(0x18), 0x77);
}

TEST_F(DisplayTest, RetraceWaitsReturnAtTheEdgesOfTheRetrace) {
    for (int frame = 0; frame < 3; ++frame) {
        // Leaving any current retrace first means the next wait has to meet a new start, so the
        // count rises by exactly one.
        wait_retrace_end();
        EXPECT_FALSE(platform::timeline::in_vertical_retrace(pc.now_dots()));
        const std::uint64_t retraces = pc.retraces();
        wait_retrace_start();
        EXPECT_TRUE(platform::timeline::in_vertical_retrace(pc.now_dots()));
        EXPECT_EQ(pc.retraces(), retraces + 1);
    }
}

}  // namespace
