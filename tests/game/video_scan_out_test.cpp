// The frame the machine hands over at every retrace of a real game, composed or skipped as the
// change tracking decides, is the picture the plain pixel-by-pixel scan-out makes of the VGA as
// it stands: through fades, page flips, scrolling in every direction, panning and the split.
#include <gtest/gtest.h>

#include "shell_harness.h"
#include "tests/platform/reference_scan_out.h"

namespace {

constexpr std::uint8_t SCAN_N = 0x31;
constexpr std::uint8_t SCAN_W = 0x11, SCAN_A = 0x1E, SCAN_S = 0x1F, SCAN_D = 0x20;
constexpr std::uint8_t SCAN_LSHIFT = 0x2A;
constexpr std::uint8_t EXTENDED = 0xE0, SCAN_LEFT = 0x4B, SCAN_UP = 0x48;

TEST(ScanOutInPlay, EveryRetraceShowsWhatThePlainScanOutComposes) {
    shell_test::GameRun run;
    int checked = 0, mismatches = 0;
    std::uint64_t last_version = 0;
    run.pc.set_retrace_listener([&](std::uint64_t retrace, const platform::Frame& frame) {
        if (retrace % 8 == 0) run.pc.keyboard().enqueue(shell_test::SCAN_B);
        if (retrace % 8 == 4) run.pc.keyboard().enqueue(shell_test::SCAN_B | shell_test::KEY_BREAK);
        if (run.pc.vga().mode() != 0x13) return;
        ++checked;
        if (frame.rgb_bytes() != reference::compose(run.pc.vga()) && mismatches++ < 5) {
            ADD_FAILURE() << "retrace " << retrace;
        }
        EXPECT_GE(frame.version, last_version);
        last_version = frame.version;
    });
    // Ghost mode, then walk each way with and without Left Shift, and pan.
    const std::uint8_t walks[] = {SCAN_D, SCAN_S, SCAN_A, SCAN_W};
    run.on_pass = [&](int pass) {
        auto& keyboard = run.pc.keyboard();
        if (pass == 1) run.tap({SCAN_N});
        const int leg = pass / 60;
        if (pass % 60 == 2 && leg < 8) {
            if (leg == 4) keyboard.enqueue(SCAN_LSHIFT);
            keyboard.enqueue(walks[leg % 4]);
        }
        if (pass % 60 == 50 && leg < 8) keyboard.enqueue(walks[leg % 4] | shell_test::KEY_BREAK);
        if (pass == 500) keyboard.enqueue({EXTENDED, SCAN_LEFT, EXTENDED, SCAN_UP});
        if (pass == 530) {
            keyboard.enqueue({EXTENDED, SCAN_LEFT | shell_test::KEY_BREAK, EXTENDED,
                              SCAN_UP | shell_test::KEY_BREAK});
        }
    };
    EXPECT_EQ(run.run(600), 0);
    EXPECT_GT(checked, 600);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(last_version, 250u);
}

}  // namespace
