// The scan-out skips frames that cannot have changed, and never skips one that has.
#include <gtest/gtest.h>

#include <utility>

#include "platform/vga.h"

namespace {

// Unchained, 84-byte rows, page A shown from 1008, the split at scan line 375 with the status rows
// at 0. The VGA on its own, so that no retrace of a machine composes in between.
void planar_layout(platform::Vga& vga) {
    vga.set_mode(0x13);
    const std::pair<std::uint16_t, std::uint16_t> words[] = {
        {0x3C4, 0x0604}, {0x3D4, 0x0014}, {0x3D4, 0xE317}, {0x3D4, 0x2A13},
        {0x3D4, 0x030C}, {0x3D4, 0xF00D}, {0x3D4, 0x7718}, {0x3D4, 0x0109}};
    for (auto [port, value] : words) {
        vga.write_port(port, value & 0xFF);
        vga.write_port(port + 1, value >> 8);
    }
    vga.read_input_status(false, false);
    vga.write_port(0x3C0, 0x20);
    vga.write_port(0x3C4, 0x02);
    vga.write_port(0x3C5, 0x0F);
    vga.latch_display_start();
}

TEST(ComposeIfChanged, RecomposesOnlyForWhatTheDisplayCanShow) {
    platform::Vga vga;
    planar_layout(vga);
    platform::Frame frame;
    ASSERT_TRUE(vga.compose_if_changed(frame));
    EXPECT_FALSE(vga.compose_if_changed(frame));

    struct Case {
        const char* what;
        std::uint16_t offset;  // written with colour 9 on all planes
        bool shows;
    };
    const Case cases[] = {
        {"hidden page B", 18480 + 500, false},
        {"past page A's 188 rows", 1008 + 190 * 84, false},
        {"shown page A", 1008 + 10 * 84, true},
        {"status rows below the split", 5 * 84, true},
    };
    for (const Case& c : cases) {
        vga.write_memory(c.offset, 9);
        EXPECT_EQ(vga.compose_if_changed(frame), c.shows) << c.what;
    }
    vga.write_port(0x3C8, 9);  // a DAC colour that is on screen now
    for (std::uint8_t component : {1, 2, 3}) vga.write_port(0x3C9, component);
    EXPECT_TRUE(vga.compose_if_changed(frame));
    vga.write_port(0x3D4, 0x0D);  // a new start address, latched
    vga.write_port(0x3D5, 0x10);
    vga.latch_display_start();
    EXPECT_TRUE(vga.compose_if_changed(frame));
    EXPECT_FALSE(vga.compose_if_changed(frame));
}

// With page B on display, drawing page A (right after the twelve status rows) shows nothing,
// while the last byte of the status rows that the scan-out reads does.
TEST(ComposeIfChanged, TheStatusRowsEndWhereTheOtherPageBegins) {
    platform::Vga vga;
    planar_layout(vga);
    vga.write_port(0x3D4, 0x0C);  // start address 18480 = 0x4830
    vga.write_port(0x3D5, 0x48);
    vga.write_port(0x3D4, 0x0D);
    vga.write_port(0x3D5, 0x30);
    vga.latch_display_start();
    platform::Frame frame;
    ASSERT_TRUE(vga.compose_if_changed(frame));
    vga.write_memory(1008, 9);
    EXPECT_FALSE(vga.compose_if_changed(frame));
    vga.write_memory(11 * 84 + 80, 9);
    EXPECT_TRUE(vga.compose_if_changed(frame));
}

}  // namespace
