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
    void keep_for_resume(const std::vector<std::uint8_t>& state, const KeyLog& keys) override {
        kept = StoredSlot{state, keys, std::nullopt};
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
