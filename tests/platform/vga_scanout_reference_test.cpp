// The scan-out composes in the window's pixel words with a colour table and whole characters at
// a time; the pictures must be those of the plain pixel-by-pixel scan-out, byte for byte, and
// the frame must say truly which rows a compose changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/io_script.h"
#include "platform/pc.h"
#include "tests/platform/reference_scan_out.h"
#include "tests/platform/vga_test_util.h"

namespace {

using namespace vga_test;

TEST(ScanOutReference, ConformanceCasesComposeAsThePlainScanOut) {
    const std::filesystem::path cases = std::filesystem::path(VOSK_TEST_DATA) / "vga-conformance";
    int tried = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cases)) {
        if (entry.path().extension() != ".io") continue;
        platform::Pc pc;
        platform::run_io_script(pc, platform::load_io_script(entry.path().string()));
        pc.run_to_next_retrace();
        EXPECT_EQ(pc.last_frame().rgb_bytes(), reference::compose(pc.vga())) << entry.path();
        ++tried;
    }
    EXPECT_GE(tried, 5);
}

// Random memory under random display registers: every addressing mode, pitch, double scan,
// split, panning with and without the compatibility bit, palette, Colour Plane Enable, DAC and
// PEL mask. Consecutive states compose into one frame, so the row flags are checked too.
TEST(ScanOutReference, RandomDisplayStatesComposeAsThePlainScanOut) {
    std::mt19937 random(20240611);
    auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    platform::Vga vga;
    enter_unchained_mode(vga);
    for (int plane = 0; plane < 4; ++plane) {
        write_indexed(vga, kSequencer, 0x02, static_cast<std::uint8_t>(1 << plane));
        for (int offset = 0; offset < 65536; ++offset) {
            // Runs of one value, so that rows of equal pixels occur.
            vga.write_memory(static_cast<std::uint16_t>(offset), (offset & 0x3000) ? byte() : 7);
        }
    }
    platform::Frame frame;
    std::vector<std::uint8_t> previous = frame.rgb_bytes();
    for (int round = 0; round < 60; ++round) {
        write_indexed(vga, kCrtc, 0x13, byte());
        write_indexed(vga, kCrtc, 0x09, static_cast<std::uint8_t>(byte() & 0xC3));
        write_indexed(vga, kCrtc, 0x14, static_cast<std::uint8_t>(byte() & 0x40));
        write_indexed(vga, kCrtc, 0x17, static_cast<std::uint8_t>(0x83 | (byte() & 0x60)));
        write_indexed(vga, kCrtc, 0x18, byte());
        write_indexed(vga, kCrtc, 0x07, static_cast<std::uint8_t>(0x0F | (byte() & 0x10)));
        write_indexed(vga, kCrtc, 0x0C, byte());
        write_indexed(vga, kCrtc, 0x0D, byte());
        write_attribute(vga, 0x13, byte());
        write_attribute(vga, 0x10, static_cast<std::uint8_t>(0x41 | (byte() & 0x20)));
        if (round % 3 == 0) {
            write_attribute(vga, 0x12, byte());
            for (std::uint8_t i = 0; i < 16; ++i) write_attribute(vga, i, byte());
            vga.write_port(0x3C6, (round % 2) ? 0xFF : byte());
            vga.write_port(0x3C8, 0);
            for (int i = 0; i < 768; ++i) vga.write_port(0x3C9, byte());
        }
        const std::uint64_t version = frame.version;
        vga.latch_display_start();
        vga.compose(frame);
        const std::vector<std::uint8_t> rgb = frame.rgb_bytes();
        ASSERT_EQ(rgb, reference::compose(vga)) << "round " << round;
        bool any = false;
        for (int y = 0; y < platform::Frame::kHeight; ++y) {
            const auto row = [y](const std::vector<std::uint8_t>& image) {
                return std::vector<std::uint8_t>(image.begin() + y * 960,
                                                 image.begin() + (y + 1) * 960);
            };
            ASSERT_EQ(frame.row_changed[y], row(rgb) != row(previous)) << round << ", row " << y;
            any = any || frame.row_changed[y];
        }
        EXPECT_EQ(frame.version, version + (any ? 1 : 0));
        previous = rgb;
    }
}

}  // namespace
