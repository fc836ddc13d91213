// A recording watched read-only: the player's game keys go nowhere while it plays, so it is
// never taken over and the recording written is the one watched; without read-only the same key
// takes over.
#include <gtest/gtest.h>

#include "fake_run.h"
#include "host/player/player_path.h"

namespace host::test {
namespace {

constexpr KeyUsage kD = 0x07;

KeyLog watched_keys() {
    KeyLog keys;
    for (std::uint64_t r = 10; r < 400; r += 13) keys.append({r, {0x1E}, true});
    return keys;
}

// Plays 200 retraces of the watched recording with D pressed at the 50th and let go at the 53rd.
KeyLog keys_after_pressing_d(bool read_only) {
    FakeRun run;
    PlayerPath path({.machine = run,
                     .watched = watched_keys(),
                     .timeline = {.keyframe_every = 16, .seek_keyframe_every = 64, .history = 500},
                     .read_only = read_only});
    // The first retrace computes the recording's keyframes ahead, replaying it to its end; the
    // retraces counted are those played.
    for (int played = 0; played < 200;) {
        const std::uint64_t retrace = run.next_retrace();
        if (path.wants_frame(PlayerPath::Clock::now())) run.compose();
        if (run.arrived) {
            path.arrive(retrace, run.frame);
        } else {
            path.begin_retrace(retrace, run.keyboard, run.frame);
            if (path.played()) {
                ++played;
                if (played == 50) path.key(kD, true, false);
                if (played == 53) path.key(kD, false, false);
            }
            path.take_input(run.keyboard, PlayerPath::Clock::now());
        }
        path.end_retrace();
    }
    return path.timeline().keys();
}

TEST(ReadOnly, AWatchedRecordingIsNotTakenOver) {
    EXPECT_EQ(keys_after_pressing_d(true), watched_keys());
    const KeyLog taken_over = keys_after_pressing_d(false);
    EXPECT_NE(taken_over, watched_keys()) << "without read-only the key takes over";
    EXPECT_LT(taken_over.last_retrace(), 100u) << "what came after the key is dropped";
}

}  // namespace
}  // namespace host::test
