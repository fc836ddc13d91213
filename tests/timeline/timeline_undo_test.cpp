// Undo on the stand-in machine, by the host keys: an undone quick load goes back to where the
// player was, with the keys ahead of a watched recording still ahead, and undoing again redoes
// the load; an undone quick save gives the slot back as it was (or empty), and again redoes it.
// Whatever was undone, the recording replays to the trace written along.
#include <gtest/gtest.h>

#include <functional>

#include "fake_run.h"
#include "host/timeline/timeline_host.h"

namespace host::test {
namespace {

constexpr TimelineConfig kTraced{
    .keyframe_every = 16, .seek_keyframe_every = 64, .history = 400, .load_ahead = false};

class Player {
  public:
    explicit Player(KeyLog watched = {}) : host(run, std::move(watched), kTraced, &slots) {
        host.timeline().set_recording(&recording);
    }

    // Serves retraces until `count` have been played, pressing a game key every 7th played one
    // when live.
    void play(int count, bool keys = true) {
        for (int played = 0; played < count;) {
            const std::uint64_t retrace = run.next_retrace();
            if (host.wants_frame(TimelineHost::Clock::now())) run.compose();
            if (run.arrived) {
                host.arrive(retrace, run.frame);
            } else {
                host.begin_retrace(retrace, run.keyboard, run.frame);
                if (host.takes_game_keys()) {
                    ++played;
                    if (keys && !host.timeline().watching() && retrace % 7 == 0) {
                        host.game_key({static_cast<std::uint8_t>(retrace % 0x50 + 1)}, true,
                                      run.keyboard);
                    }
                }
            }
            host.end_retrace();
        }
    }
    // A host key at the next played retrace; the machine then goes where it sends it, and plays
    // the retrace it arrives at.
    void press(HostAction action) {
        const std::uint64_t retrace = run.next_retrace();
        if (host.wants_frame(TimelineHost::Clock::now())) run.compose();
        ASSERT_FALSE(run.arrived);
        host.begin_retrace(retrace, run.keyboard, run.frame);
        ASSERT_TRUE(host.takes_game_keys());
        for (const bool down : {true, false}) {
            host.host_key(usage_for(action), down, false, TimelineHost::Clock::now());
        }
        host.end_retrace();
        do {
            serve_on_the_way();
        } while (host.timeline().on_the_way() || !host.played());
    }
    std::string note() const { return host.note(TimelineHost::Clock::now()); }
    // Presses the rewind key at the next retrace and holds it.
    void hold_rewind(TimelineHost::Clock::time_point now) {
        const std::uint64_t retrace = run.next_retrace();
        if (host.wants_frame(now)) run.compose();
        host.begin_retrace(retrace, run.keyboard, run.frame);
        host.host_key(usage_for(HostAction::rewind), true, false, now);
        host.end_retrace();
    }
    // One frame of the rewind shown at `now`: how many retraces back it went.
    std::uint64_t rewind_frame(TimelineHost::Clock::time_point now) {
        for (;;) {
            const std::uint64_t before = host.timeline().rewind_retrace();
            const platform::Frame* frame = nullptr;
            if (host.rewind_step(frame, now)) return before - host.timeline().rewind_retrace();
            serve_on_the_way();  // the stretch before is replayed first
        }
    }

    void expect_recording_replays_the_trace() const {
        const auto straight = straight_trace(recording.keys, run.retrace);
        auto written = run.trace;
        written.erase(written.upper_bound(run.retrace), written.end());
        ASSERT_EQ(written, straight);
    }

    FakeRun run;
    MemorySlots slots;
    RecordingCopy recording;
    TimelineHost host;

  private:
    void serve_on_the_way() {
        const std::uint64_t retrace = run.next_retrace();
        if (host.wants_frame(TimelineHost::Clock::now())) run.compose();
        if (run.arrived) {
            host.arrive(retrace, run.frame);
        } else {
            host.begin_retrace(retrace, run.keyboard, run.frame);
        }
        host.end_retrace();
    }
};

KeyLog watched_recording() {
    KeyLog keys;
    for (std::uint64_t r = 5; r < 1500; r += 9)
        keys.append({r, {std::uint8_t(r % 0x50 + 1)}, true});
    return keys;
}

TEST(Undo, AnUndoneLoadGoesBackWithWhatLayAheadAndAgainRedoesIt) {
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "watching a recording" : "live");
        Player player(watching ? watched_recording() : KeyLog{});
        player.play(100);
        player.press(HostAction::quick_save);
        player.play(300);
        const std::uint64_t left = player.run.retrace;
        const KeyLog keys = player.host.timeline().keys();

        player.press(HostAction::quick_load);
        const std::uint64_t loaded = player.run.retrace;
        EXPECT_LT(loaded, left);
        player.play(20);
        const std::uint64_t after_load = player.run.retrace;

        player.press(HostAction::undo_load);
        EXPECT_EQ(player.note(), "LOAD UNDONE");
        EXPECT_EQ(player.run.retrace, left + 1) << "where the load left, and on";
        EXPECT_EQ(player.host.timeline().watching(), watching);
        EXPECT_TRUE(same_bytes(player.host.timeline().keys(), keys)) << "what lay ahead is gone";
        player.play(5, false);

        player.press(HostAction::undo_load);  // redo: back to the loaded timeline
        EXPECT_EQ(player.run.retrace, after_load + 1);
        player.play(30);
        player.expect_recording_replays_the_trace();
    }
}

TEST(Undo, AnUndoneSaveGivesTheSlotBackAsItWasAndAgainRedoesIt) {
    for (const bool slot_was_empty : {true, false}) {
        SCOPED_TRACE(slot_was_empty ? "an empty slot" : "a slot saved before");
        Player player;
        player.play(50);
        if (!slot_was_empty) player.press(HostAction::quick_save);
        const std::optional<StoredSlot> before = player.slots.load(1);
        player.play(150);
        player.press(HostAction::quick_save);
        const std::optional<StoredSlot> saved = player.slots.load(1);
        ASSERT_TRUE(saved);

        player.press(HostAction::undo_save);
        EXPECT_EQ(player.note(), slot_was_empty ? "STATE 1 EMPTY AGAIN" : "STATE 1 AS BEFORE");
        EXPECT_EQ(player.slots.load(1).has_value(), before.has_value());
        if (before) {
            EXPECT_EQ(player.slots.load(1)->state, before->state);
        }

        player.press(HostAction::undo_save);  // redo
        ASSERT_TRUE(player.slots.load(1));
        EXPECT_EQ(player.slots.load(1)->state, saved->state);
    }
}

// Choosing a slot says what it holds: nothing, or the play time of its state.
TEST(SlotChoice, SaysWhatTheSlotHolds) {
    Player player;
    player.play(4205);  // a minute of play
    player.press(HostAction::quick_save);
    player.press(HostAction::slot_2);
    EXPECT_EQ(player.note(), "SLOT 2 EMPTY");
    player.press(HostAction::slot_1);
    EXPECT_EQ(player.note(), "SLOT 1 AT 1:00");
}

// A state brought in without the keys that led to it: the recording says it does not replay,
// and the player is told so once.
TEST(StateFile, WithoutItsKeysTheRecordingSaysItDoesNotReplay) {
    Player player;
    player.play(100);
    const std::vector<std::uint8_t> state = player.run.save_state();
    player.play(50);
    player.host.load_state_file(state, TimelineHost::Clock::now());
    EXPECT_EQ(player.recording.said_it_cannot_replay, 1);
    EXPECT_EQ(player.note(), "THE RECORDING WILL NOT REPLAY");
    player.play(10);
    player.host.load_state_file(state, TimelineHost::Clock::now());
    EXPECT_EQ(player.note(), "STATE FILE LOADED") << "once is enough";
}

// Held longer, the rewind goes faster: a retrace a frame, two after two seconds, four after five
// (fewer where a replayed stretch ends).
TEST(Rewind, HeldLongerGoesFaster) {
    using namespace std::chrono_literals;
    Player player;
    player.play(900);
    const auto start = TimelineHost::Clock::now();
    player.hold_rewind(start);
    struct Case {
        std::chrono::seconds held;
        std::uint64_t most, at_least_in_eight;
    };
    for (const Case& c : {Case{0s, 1, 8}, Case{3s, 2, 12}, Case{6s, 4, 24}}) {
        SCOPED_TRACE("held " + std::to_string(c.held.count()) + " s");
        std::uint64_t went = 0;
        for (int frame = 0; frame < 8; ++frame) {
            const std::uint64_t back = player.rewind_frame(start + c.held);
            EXPECT_GE(back, 1u);
            EXPECT_LE(back, c.most);
            went += back;
        }
        EXPECT_GE(went, c.at_least_in_eight);
    }
}

TEST(Undo, WithNothingToUndoSaysSo) {
    Player player;
    player.play(20);
    player.press(HostAction::undo_load);
    EXPECT_EQ(player.note(), "NO LOAD TO UNDO");
    player.press(HostAction::undo_save);
    EXPECT_EQ(player.note(), "NO SAVE TO UNDO");
}

}  // namespace
}  // namespace host::test
