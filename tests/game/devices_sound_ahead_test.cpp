// The window renders sound ahead whenever the machine waits: that is exact only if no speaker
// change ever lands before the time a wait was told nothing would happen until.
#include <gtest/gtest.h>

#include "shell_harness.h"

namespace {

TEST(SoundAhead, NoSpeakerChangeComesBeforeTheTimeAWaitPromised) {
    shell_test::GameRun run;
    std::uint64_t promised = 0;
    std::size_t seen = 0;  // pending changes already checked
    int waits = 0, changes = 0, early = 0;
    auto check_new_changes = [&] {
        const auto& pending = run.pc.speaker().pending_changes();
        for (; seen < pending.size(); ++seen, ++changes)
            early += pending[seen].time_dots < promised;
    };
    run.pc.time().set_wait_listener([&](std::uint64_t until_dots) {
        check_new_changes();
        promised = until_dots;
        ++waits;
    });
    auto tapper = [&](std::uint64_t retrace) {
        check_new_changes();
        run.pc.speaker().take_changes();
        seen = 0;
        if (retrace % 8 == 0) run.pc.keyboard().enqueue(shell_test::SCAN_B);
        if (retrace % 8 == 4) run.pc.keyboard().enqueue(shell_test::SCAN_B | shell_test::KEY_BREAK);
    };
    run.pc.set_retrace_listener(
        [&](std::uint64_t retrace, const platform::Frame&) { tapper(retrace); });
    // The five sound sequences, and keys pressed densely so that the keyboard interrupt (which
    // starts them) lands all over the frame.
    run.on_pass = [&](int pass) {
        if (pass % 40 == 5)
            run.tap({static_cast<std::uint8_t>(shell_test::SCAN_1 + pass / 40 % 5)});
    };
    EXPECT_EQ(run.run(400), 0);
    run.pc.time().set_wait_listener(nullptr);
    EXPECT_GT(waits, 400);
    EXPECT_GT(changes, 20);
    EXPECT_EQ(early, 0);
}

}  // namespace
