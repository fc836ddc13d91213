// Closing a window keeps where the player was, and the next window goes on from there: the same
// retrace, the same game, and what follows is what would have followed.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "fake_run.h"
#include "host/timeline/timeline_host.h"
#include "memory_slots.h"

namespace host::test {
namespace {

// The slots' store of one data folder, shared by the window that closes and the one that opens.
struct ResumeStore final : MemorySlots {
    void keep_for_resume(const std::vector<std::uint8_t>& state, const KeyLog* keys) override {
        kept =
            StoredSlot{state, keys != nullptr ? std::optional(*keys) : std::nullopt, std::nullopt};
    }
    std::optional<StoredSlot> load_resume() override { return kept; }
    bool resume_kept() override { return kept.has_value(); }
    std::optional<StoredSlot> kept;
};

constexpr TimelineConfig kConfig{.keyframe_every = 16, .seek_keyframe_every = 64, .history = 400};

// One window: a stand-in machine served as the window serves it.
struct Window {
    explicit Window(SlotStore& store) : host(run, {}, kConfig, &store) {}
    void serve(std::optional<std::uint8_t> game_byte = std::nullopt) {
        const std::uint64_t retrace = run.next_retrace();
        if (host.wants_frame(TimelineHost::Clock::now())) run.compose();
        if (run.arrived) {
            host.arrive(retrace, run.frame);
        } else {
            host.begin_retrace(retrace, run.keyboard, run.frame);
            if (game_byte && host.takes_game_keys()) {
                host.game_key({*game_byte}, (*game_byte & 0x80) == 0, run.keyboard);
            }
        }
        host.end_retrace();
    }
    void press(HostAction action) {
        const auto now = TimelineHost::Clock::now();
        host.host_key(usage_for(action), true, false, now);
        host.host_key(usage_for(action), false, false, now);
    }
    FakeRun run;
    TimelineHost host;
};

TEST(Resume, TheNextWindowGoesOnAtTheRetraceTheLastWasClosedAt) {
    ResumeStore store;
    Window closed(store);
    for (int i = 0; i < 120; ++i) closed.serve(i == 30 ? 0x20 : i == 44 ? 0xA0 : 0);
    closed.serve();
    ASSERT_TRUE(closed.host.keep_for_resume());
    const std::uint64_t closed_at = closed.run.retrace;
    const std::uint64_t closed_value = closed.run.value;

    Window opened(store);
    opened.host.offer_resume(TimelineHost::Clock::now());
    EXPECT_EQ(opened.host.note(TimelineHost::Clock::now()), "End: GO ON FROM LAST TIME");
    for (int i = 0; i < 10; ++i) opened.serve();
    opened.press(HostAction::resume);
    do {
        opened.serve();
    } while (!opened.run.arrived);
    EXPECT_EQ(opened.run.retrace, closed_at);
    EXPECT_EQ(opened.run.value, closed_value);

    // What follows is what would have followed the close.
    for (int i = 0; i < 50; ++i) {
        closed.serve(i == 5 ? 0x1E : 0);
        opened.serve(i == 5 ? 0x1E : 0);
    }
    EXPECT_EQ(opened.run.retrace, closed.run.retrace);
    EXPECT_EQ(opened.run.value, closed.run.value);
    // The keys that led there came along: a recording made now replays from power-on.
    EXPECT_EQ(opened.host.timeline().keys(), closed.host.timeline().keys());
}

// A run whose past is not known (it began at a bare state, or loaded one) keeps its states bare:
// keys of its own timeline alone would claim to lead from power-on, and a recording made after
// loading them would replay another game. Once a state with its keys is loaded, the past is
// known again.
TEST(Resume, AStateWhosePastIsNotKnownIsKeptWithoutKeys) {
    ResumeStore store;
    Window earlier(store);
    for (int i = 0; i < 60; ++i) earlier.serve(i == 20 ? 0x20 : i == 25 ? 0xA0 : 0);
    const std::vector<std::uint8_t> bare = earlier.run.save_state();
    earlier.serve();
    store.slots[2] = {earlier.run.save_state(), earlier.host.timeline().keys(), std::nullopt};
    store.slots[3] = {bare, std::nullopt, std::nullopt};

    struct Step {
        const char* what;
        std::vector<HostAction> actions;
        bool keys_known;
    };
    const std::vector<Step> steps = {
        {"begun at a bare state", {}, false},
        {"quick-saved there", {HostAction::slot_4, HostAction::quick_save}, false},
        {"a slot with its keys loaded", {HostAction::slot_2, HostAction::quick_load}, true},
        {"a bare slot loaded", {HostAction::slot_3, HostAction::quick_load}, false},
        {"that load undone", {HostAction::undo_load}, true},
    };
    Window window(store);
    window.run.load_state(bare);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (const HostAction action : step.actions) window.press(action);
        for (int i = 0; i < 20; ++i) window.serve(i == 5 ? 0x1E : i == 8 ? 0x9E : 0);
        ASSERT_TRUE(window.host.keep_for_resume());
        EXPECT_EQ(store.kept->keys.has_value(), step.keys_known);
    }
    EXPECT_FALSE(store.slots.at(4).keys.has_value());

    // The bare state kept goes on, and the recording made from it says it does not replay.
    Window opened(store);
    RecordingCopy recording;
    opened.host.timeline().set_recording(&recording);
    store.kept->keys.reset();
    opened.serve();
    opened.press(HostAction::resume);
    for (int i = 0; i < 5; ++i) opened.serve();
    EXPECT_EQ(recording.said_it_cannot_replay, 1);
    ASSERT_TRUE(opened.host.keep_for_resume());
    EXPECT_FALSE(store.kept->keys.has_value());
}

TEST(Resume, WithNothingKeptNothingIsOfferedAndEndSaysSo) {
    ResumeStore store;
    Window opened(store);
    opened.host.offer_resume(TimelineHost::Clock::now());
    EXPECT_EQ(opened.host.note(TimelineHost::Clock::now()), "");
    opened.serve();
    opened.press(HostAction::resume);
    EXPECT_EQ(opened.host.note(TimelineHost::Clock::now()), "NOTHING KEPT FROM LAST TIME");
    EXPECT_EQ(opened.run.loads, 0);
}

}  // namespace
}  // namespace host::test
