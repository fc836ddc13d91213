// Random players on the stand-in machine, working the timeline only by its host keys as the
// window and the page do (quick saves and loads in any slot and their undoing, rewinds of any
// length, seeks, the start, pause, frame advance, speeds) mixed with game keys, some of which must
// wait: every one ends with a recording whose straight run is the trace written along, retrace for
// retrace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "fake_run.h"
#include "host/timeline/timeline_host.h"
#include "memory_slots.h"

namespace host::test {
namespace {

constexpr TimelineConfig kTraced{
    .keyframe_every = 16, .seek_keyframe_every = 64, .history = 400, .load_ahead = false};

class RandomPlayer {
  public:
    RandomPlayer(std::uint32_t seed, KeyLog watched)
        : host_(run_, std::move(watched), kTraced, &slots_), random_(seed) {
        host_.timeline().set_recording(&recording_);
    }

    // Plays until `played` retraces have been played, then lets go of everything.
    void play(int played) {
        while (played_ < played) serve(true);
        if (host_.rewinding()) key(HostAction::rewind, false);
        while (host_.paused()) key(HostAction::pause);
        for (int i = 0; i < 30 || !host_.takes_game_keys(); ++i) serve(false);
    }

    void expect_recording_replays_the_trace() const {
        const auto straight = straight_trace(recording_.keys, run_.retrace);
        auto written = run_.trace;
        written.erase(written.upper_bound(run_.retrace), written.end());
        ASSERT_EQ(written.size(), straight.size()) << "retraces missing from the trace";
        for (const auto& [retrace, value] : written) {
            ASSERT_EQ(value, straight.at(retrace)) << "first difference at retrace " << retrace;
        }
    }

  private:
    bool chance(int per_thousand) { return static_cast<int>(random_() % 1000) < per_thousand; }

    void key(HostAction action, bool down = true) {
        host_.host_key(usage_for(action), down, false, TimelineHost::Clock::now());
    }

    void serve(bool acting) {
        const std::uint64_t retrace = run_.next_retrace();
        if (host_.wants_frame(TimelineHost::Clock::now())) run_.compose();
        if (run_.arrived) {
            host_.arrive(retrace, run_.frame);
        } else {
            host_.begin_retrace(retrace, run_.keyboard, run_.frame);
            if (host_.played() && acting) {
                ++played_;
                act();
            }
            hold(acting);
            send_waiting();
        }
        host_.end_retrace();
    }

    // One played retrace's events, in a random order of host and game keys.
    void act() {
        for (int events = static_cast<int>(random_() % 3); events > 0; --events) {
            if (chance(150)) {
                host_event();
            } else {
                const auto code = static_cast<std::uint8_t>(random_() % 0x58 + 1);
                waiting_.push_back({code, chance(500)});
            }
            send_waiting();
        }
    }

    void host_event() {
        const int roll = static_cast<int>(random_() % 100);
        if (roll < 12) return key(HostAction::quick_save);
        if (roll < 26) return key(HostAction::quick_load);
        if (roll < 29) return key(HostAction::undo_load);
        if (roll < 31) return key(HostAction::undo_save);
        if (roll < 34) {
            return key(static_cast<HostAction>(static_cast<int>(HostAction::slot_1) +
                                               static_cast<int>(random_() % 4)));
        }
        if (roll < 50) {
            rewind_frames_ = 1 + static_cast<int>(random_() % 200);
            return key(HostAction::rewind);
        }
        if (roll < 60) return key(HostAction::seek_back_seconds);
        if (roll < 66) return key(HostAction::seek_forward_seconds);
        if (roll < 70) return key(HostAction::seek_back_minute);
        if (roll < 73) return key(HostAction::seek_forward_minute);
        if (roll < 80) return key(HostAction::seek_start);
        if (roll < 86) return key(HostAction::pause);
        if (roll < 92) return key(HostAction::frame_advance);
        return key(chance(500) ? HostAction::slower : HostAction::faster);
    }

    // The machine stands still while the player rewinds or pauses; keys still come.
    void hold(bool acting) {
        for (int guard = 0; guard < 1000; ++guard) {
            if (host_.rewinding()) {
                if (rewind_frames_-- <= 0 || !acting) {
                    key(HostAction::rewind, false);
                    continue;
                }
                const platform::Frame* frame = nullptr;
                if (!host_.rewind_step(frame)) return;  // the stretch before is replayed first
                if (chance(20)) act();
            } else if (host_.paused()) {
                if (!acting) return key(HostAction::pause);
                act();
                if (chance(100)) key(chance(500) ? HostAction::pause : HostAction::frame_advance);
            } else {
                return;
            }
        }
        FAIL() << "the machine stood still for good";
    }

    // Game keys wait while the host does not take them, and keep their order.
    void send_waiting() {
        if (!host_.takes_game_keys()) return;
        for (const auto& [code, down] : std::exchange(waiting_, {})) {
            const std::uint8_t byte = down ? code : static_cast<std::uint8_t>(code | 0x80);
            host_.game_key({byte}, down, run_.keyboard);
        }
    }

    FakeRun run_;
    MemorySlots slots_;
    RecordingCopy recording_;
    TimelineHost host_;
    std::mt19937 random_;
    std::vector<std::pair<std::uint8_t, bool>> waiting_;
    int played_ = 0;
    int rewind_frames_ = 0;
};

// MRVOSK_HOST_KEY_RUNS sets how many players (each a seed of its own) to try.
int players() {
    const char* runs = std::getenv("MRVOSK_HOST_KEY_RUNS");
    return runs != nullptr ? std::atoi(runs) : 200;
}

TEST(TimelineHostKeys, AnyMixOfHostAndGameKeysEndsOnARecordingThatReplaysTheTraceWritten) {
    int replayed = 0;
    const int runs = players();
    for (int seed = 1; seed <= runs; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 keys(static_cast<std::uint32_t>(seed) * 7919u);
        KeyLog watched;
        if (seed % 3 == 0) {
            for (std::uint64_t r = 3; r < 900; r += 1 + keys() % 30) {
                watched.append({r, {static_cast<std::uint8_t>(keys() % 0x58 + 1)}, true});
            }
        }
        RandomPlayer player(static_cast<std::uint32_t>(seed), watched);
        player.play(300 + seed % 400);
        if (HasFatalFailure()) return;
        player.expect_recording_replays_the_trace();
        if (HasFatalFailure()) return;
        ++replayed;
    }
    EXPECT_EQ(replayed, runs);
    std::printf("%d of %d random players replay to the trace written\n", replayed, runs);
}

}  // namespace
}  // namespace host::test
