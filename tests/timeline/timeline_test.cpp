// The timeline on a stand-in machine: whatever the player does (keys, rewinds, seeks, quick
// saves and loads, watching a recording and taking over), the recording it ends with replays
// to exactly the trace the run wrote, and rewinding shows the frames the timeline really had.
#include "host/timeline/timeline.h"

#include <gtest/gtest.h>

#include <random>

#include "fake_run.h"

namespace host::test {
namespace {

constexpr TimelineConfig kSmall{.keyframe_every = 16, .seek_keyframe_every = 64, .history = 500};

// A host around the timeline, as the window is: it serves retraces, and at the played ones
// does what a test asks.
class Host {
  public:
    explicit Host(KeyLog watched = {}, TimelineConfig config = kSmall)
        : timeline(run, std::move(watched), config), loaded_ahead(config.load_ahead) {
        timeline.set_recording(&recording);
    }

    // Serves one retrace; `act` runs at a played one, between the timeline's two steps.
    template <typename Act>
    void serve(Act act) {
        const std::uint64_t retrace = run.next_retrace();
        if (timeline.wants_frame()) run.compose();
        last_played = false;
        if (run.arrived) {
            if (loaded_trace_) {
                run.trace = *std::exchange(loaded_trace_, std::nullopt);
                run.trace.erase(run.trace.upper_bound(retrace), run.trace.end());
            }
            // Presented, without input.
            timeline.arrive(retrace, run.frame);
            last_played = timeline.role() == Timeline::Role::play && !timeline.rewinding();
        } else {
            timeline.begin_retrace(retrace, run.keyboard, run.frame);
            if (timeline.rewinding()) {
                hold_rewind();
            } else if (timeline.role() == Timeline::Role::play) {
                ++played;
                last_played = true;
                act(retrace);
            }
        }
        timeline.end_retrace();
    }
    void serve_plain(int count) {
        for (int i = 0; i < count; ++i) serve([](std::uint64_t) {});
    }
    // Serves retraces until the timeline has played one again.
    void settle() {
        do {
            serve([](std::uint64_t) {});
        } while (!last_played);
    }

    void press(std::uint8_t code) { timeline.player_key({code}, true, run.keyboard); }

    // A quick save keeps the trace written so far with it: where no trace is written along
    // (loading ahead), the run's trace before a state loaded from another timeline stands for
    // that state's own past. A trace written along must hold that past itself.
    struct Slot {
        TimelineSnapshot snapshot;
        std::map<std::uint64_t, std::uint64_t> trace;
    };
    std::optional<Slot> save() {
        auto snapshot = timeline.snapshot();
        if (!snapshot) return std::nullopt;
        return Slot{*snapshot, run.trace};
    }
    void load(const Slot& slot) {
        timeline.load(slot.snapshot, true);
        if (loaded_ahead) loaded_trace_ = slot.trace;
    }

    // Holds the rewind key for `steps` frames (from the next retrace on).
    void rewind(int steps) {
        expected_ = straight_trace(timeline.keys().keys(), timeline.retrace());
        rewind_steps_left_ = steps;
        timeline.start_rewind();
    }

    // Both the trace written and the recording ended with: a straight run of the one is the
    // other.
    void expect_recording_replays_the_run() {
        const std::uint64_t last = run.retrace;
        const auto straight = straight_trace(recording.keys, last);
        auto written = run.trace;
        written.erase(written.upper_bound(last), written.end());
        // A seek that loaded a keyframe ahead skipped the retraces between.
        if (!loaded_ahead) {
            ASSERT_EQ(straight.size(), written.size());
        }
        ASSERT_EQ(written.rbegin()->first, last);
        for (const auto& [retrace, value] : written) {
            ASSERT_EQ(value, straight.at(retrace)) << "first difference at retrace " << retrace;
        }
    }

    FakeRun run;
    Timeline timeline;
    RecordingCopy recording;
    bool loaded_ahead;
    int played = 0;
    bool last_played = false;
    int rewind_frames = 0;

  private:
    void hold_rewind() {
        while (rewind_steps_left_ > 0) {
            if (!timeline.rewind_frame_ready()) {
                timeline.rewind_step();  // the stretch before is replayed first
                return;
            }
            const platform::Frame* frame = timeline.rewind_step();
            --rewind_steps_left_;
            if (frame == nullptr) continue;  // at the earliest keyframe
            ++rewind_frames;
            const std::uint64_t shown = timeline.rewind_retrace();
            ASSERT_EQ(frame->pixels[0], static_cast<std::uint32_t>(expected_.at(shown)))
                << "rewind frame of retrace " << shown;
        }
        timeline.stop_rewind();
    }

    int rewind_steps_left_ = 0;
    std::optional<std::map<std::uint64_t, std::uint64_t>> loaded_trace_;
    std::map<std::uint64_t, std::uint64_t> expected_;
};

TEST(Timeline, RewindShowsTheFramesBackwardsAndPlaysOnFromTheLastOne) {
    Host host;
    host.serve([&](std::uint64_t) {});
    for (int i = 0; i < 600; ++i) {
        host.serve([&](std::uint64_t retrace) {
            if (retrace % 37 == 0) host.press(static_cast<std::uint8_t>(retrace));
        });
    }
    const std::uint64_t before = host.timeline.retrace();
    host.rewind(250);
    host.settle();
    EXPECT_EQ(host.rewind_frames, 250);
    // The frame last shown was that of before - 250; play goes on with the retrace after it.
    EXPECT_EQ(host.timeline.retrace(), before - 250 + 1);
    for (const LoggedKey& key : host.recording.keys) EXPECT_LE(key.retrace, before - 250);
    host.serve_plain(100);
    host.expect_recording_replays_the_run();
}

TEST(Timeline, RewindStopsAtTheEarliestKeyframe) {
    Host host;
    host.serve_plain(100);
    host.rewind(400);
    host.settle();
    EXPECT_EQ(host.timeline.retrace(), host.timeline.earliest() + 1);
    EXPECT_EQ(host.timeline.earliest(), 1u);
    host.serve_plain(10);
    host.expect_recording_replays_the_run();
}

TEST(Timeline, HistoryReachesBackAsFarAsConfigured) {
    Host host;
    host.serve_plain(3000);
    EXPECT_LE(host.timeline.earliest() + kSmall.history,
              host.timeline.retrace() + kSmall.keyframe_every);
    host.rewind(static_cast<int>(kSmall.history));
    host.settle();
    EXPECT_EQ(host.timeline.retrace(), 3000 - kSmall.history + 1);
}

TEST(Timeline, WatchingPlaysTheRecordingAndAKeyBranchesIt) {
    KeyLog watched;
    for (std::uint64_t r = 10; r < 2000; r += 23) watched.append({r, {0x11}, true});
    Host host(watched);
    host.serve([&](std::uint64_t) { host.timeline.compute_keyframes_ahead(); });
    host.settle();
    EXPECT_TRUE(host.timeline.watching());
    host.serve_plain(700);
    // Forward past what was played, then back: both from keyframes computed ahead.
    host.serve([&](std::uint64_t) { host.timeline.seek_to(1500); });
    host.settle();
    EXPECT_EQ(host.timeline.retrace(), 1500u);
    host.serve([&](std::uint64_t) { host.timeline.seek_to(300); });
    host.settle();
    EXPECT_EQ(host.timeline.retrace(), 300u);
    host.serve_plain(50);
    host.serve([&](std::uint64_t) { host.press(0x1E); });
    EXPECT_FALSE(host.timeline.watching());
    host.serve_plain(100);
    ASSERT_FALSE(host.recording.keys.empty());
    EXPECT_EQ(host.recording.keys.back().bytes, ScanBytes{0x1E});
    host.expect_recording_replays_the_run();
}

// Loaded as it is, or (a trace written along) replayed to from the keyframe before the parting.
TEST(Timeline, AQuickLoadMakesItsPastTheRecording) {
    for (const bool load_ahead : {true, false}) {
        SCOPED_TRACE(load_ahead ? "loading ahead" : "a trace written along");
        TimelineConfig config = kSmall;
        config.load_ahead = load_ahead;
        Host host({}, config);
        Host::Slot slot;
        for (int i = 0; i < 400; ++i) {
            host.serve([&](std::uint64_t retrace) {
                if (retrace % 11 == 0) host.press(0x20);
            });
        }
        host.serve_plain(1);
        host.serve([&](std::uint64_t) { slot = *host.save(); });
        // Rewind before the save and play another way, then load the slot.
        host.rewind(300);
        host.settle();
        for (int i = 0; i < 200; ++i) {
            host.serve([&](std::uint64_t retrace) {
                if (retrace % 7 == 0) host.press(0x1F);
            });
        }
        host.serve([&](std::uint64_t) { host.load(slot); });
        host.settle();
        EXPECT_EQ(host.timeline.retrace(), slot.snapshot.retrace);
        host.serve_plain(100);
        host.expect_recording_replays_the_run();
    }
}

// A seek back to before a save (or to the start), then a quick load of it: the trace written
// along holds every retrace up to the save, as the recording's replay does.
TEST(Timeline, ALoadAheadOfWhatTheTraceHoldsLeavesNoGapInIt) {
    for (const std::uint64_t seek_to : {0, 150, 350}) {
        SCOPED_TRACE("seek to " + std::to_string(seek_to));
        TimelineConfig config = kSmall;
        config.load_ahead = false;
        Host host({}, config);
        Host::Slot slot;
        for (int i = 0; i < 400; ++i) {
            host.serve([&](std::uint64_t retrace) {
                if (retrace % 13 == 0) host.press(0x11);
            });
        }
        host.serve([&](std::uint64_t) { slot = *host.save(); });
        host.serve_plain(30);
        host.serve([&](std::uint64_t) { host.timeline.seek_to(seek_to); });
        host.settle();
        host.serve_plain(5);
        host.serve([&](std::uint64_t) { host.load(slot); });
        host.settle();
        EXPECT_EQ(host.timeline.retrace(), slot.snapshot.retrace);
        host.serve_plain(50);
        host.expect_recording_replays_the_run();
    }
}

// Random play on random timelines.
TEST(Timeline, AnySequenceOfRewindsSeeksSavesAndLoadsEndsOnARecordingThatReplaysIt) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto chance = [&](int per_thousand) {
            return static_cast<int>(random() % 1000) < per_thousand;
        };
        KeyLog watched;
        if (seed % 2 == 0) {
            for (std::uint64_t r = 5; r < 3000; r += 1 + random() % 40) {
                watched.append({r, {static_cast<std::uint8_t>(random())}, true});
            }
        }
        TimelineConfig config = kSmall;
        config.load_ahead = seed % 4 < 2;
        Host host(watched, config);
        std::optional<Host::Slot> slot;
        host.serve([&](std::uint64_t) { host.timeline.compute_keyframes_ahead(); });
        while (host.played < 2500) {
            host.serve([&](std::uint64_t) {
                if (chance(30)) host.press(static_cast<std::uint8_t>(random()));
                if (chance(3)) host.rewind(1 + static_cast<int>(random() % 400));
                if (chance(3)) host.timeline.seek_to(random() % 3200);
                if (chance(3)) {
                    if (auto saved = host.save()) slot = saved;
                }
                if (chance(3) && slot) host.load(*slot);
            });
            if (HasFatalFailure()) return;
        }
        host.settle();
        host.serve_plain(20);
        host.expect_recording_replays_the_run();
    }
}

}  // namespace
}  // namespace host::test
