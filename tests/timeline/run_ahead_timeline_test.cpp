// Run-ahead on the timeline, worked as the window and the page work it (TimelineHost, by its
// keys): through pauses and frame advances, rewinds, quick saves and loads and seeks, the picture
// presented after a played retrace R is the frame the machine itself composes at R + N whenever
// the machine then plays on to R + N with no key and no jump in between; a pause shows the same;
// a screenshot taken at a key is the picture on the screen, not the machine's frame that is
// already the next retrace's; and the recording still replays to the session's trace.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "frame_hash.h"
#include "host/base/options.h"
#include "host/input/key_recording.h"
#include "host/input/key_script.h"
#include "host/session/session.h"
#include "host/session/session_states.h"
#include "host/timeline/host_keys.h"
#include "host/timeline/timeline_host.h"
#include "host/timeline/timeline_recording.h"
#include "memory_slots.h"
#include "program_runner.h"

namespace host {
namespace {

using host_test::output_path;
using host_test::read_file;

using host_test::frame_hash;
// One retrace as the player saw it, in the order they were played.
struct Played {
    std::uint64_t retrace = 0;
    std::uint64_t real = 0;   // the machine's own frame
    std::uint64_t shown = 0;  // what was presented
    bool ahead = false;       // by the run-ahead (not before play begins, where there is none)
    bool keys = false;        // key bytes went in at this retrace
    bool arrived = false;     // a state was taken back just before (a load, a seek, a rewind)
    std::optional<std::uint64_t> paused;  // the picture a pause here showed, before the keys
};

// What a screenshot at a key saves, against the picture on the screen then.
struct Screenshots {
    int taken = 0, wrong = 0;
    int machine_frame_differs = 0;  // the machine's own frame would have been the wrong one
};

// Walks, holding keys for stretches, and now and then pauses (with frame advances), rewinds,
// quick-saves, quick-loads or seeks.
class Player final : public FrontEnd {
  public:
    Player(Session& session, platform::Pc& pc, KeyRecording& recording, std::uint32_t seed)
        : pc_(pc),
          states_(session),
          host_(states_, {}, config(), &slots_),
          recording_(recording),
          random_(seed) {
        host_.timeline().set_recording(&recording_);
        for (std::uint64_t step = 320; step < 1500; step += 20 + random_() % 60) {
            static const std::array<std::uint8_t, 6> kCodes = {0x11, 0x1E, 0x1F, 0x20, 0x2A, 0x31};
            const std::uint8_t code = kCodes[random_() % kCodes.size()];
            presses_.emplace(step, ScanBytes{code});
            presses_.emplace(step + 10 + random_() % 80, ScanBytes{std::uint8_t(code | 0x80)});
        }
        std::vector<std::pair<std::uint64_t, std::uint8_t>> taps = {{150, 0x39}, {300, 0x39}};
        for (std::uint64_t step = 1600; step < 1900; step += 50) taps.emplace_back(step, 0x01);
        for (const auto& [step, code] : taps) {
            presses_.emplace(step, ScanBytes{code});
            presses_.emplace(step + 3, ScanBytes{std::uint8_t(code | 0x80)});
        }
    }

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override {
        // The timeline's own keys (those that waited) go in at its step too.
        const std::size_t queued_before = keyboard.queued();
        host_.begin_retrace(retrace, keyboard, pc_.last_frame());
        if (host_.rewinding()) return rewind();
        if (!host_.played()) return;
        screenshot();
        Played played;
        played.retrace = retrace;
        played.arrived = std::exchange(arrived_, false);
        ++step_;
        if (step_ > 330 && step_ < 1550 && random_() % 1000 < 25) act();
        if (host_.paused()) {
            const platform::Frame& paused_frame = picture_now(pc_.last_frame());
            host_.picture(paused_frame, now());
            played.paused = frame_hash(paused_frame);
            on_screen_ = *played.paused;
            screenshot();
            // A frame advance, or the pause let go of.
            press(random_() % 2 == 0 ? HostAction::frame_advance : HostAction::pause);
        }
        const auto [first, end] = presses_.equal_range(step_);
        for (auto it = first; it != end; ++it) waiting_.push_back(it->second);
        if (host_.takes_game_keys()) {
            for (const ScanBytes& key : std::exchange(waiting_, {})) {
                host_.game_key(key, (key[0] & 0x80) == 0, keyboard);
            }
        }
        played.keys = keyboard.queued() > queued_before;
        current_ = played;
    }
    void state_loaded(std::uint64_t retrace) override {
        host_.arrive(retrace, pc_.last_frame());
        arrived_ = true;
    }
    bool wants_frame(std::uint64_t) override { return true; }
    bool wants_machine_frame() override { return true; }
    bool plays(std::uint64_t) override { return host_.played(); }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        if (host_.played() && current_ && current_->retrace == pc_.retraces()) {
            current_->real = frame_hash(pc_.last_frame());
            current_->shown = frame_hash(frame);
            current_->ahead = &frame != &pc_.last_frame();
            log.push_back(*current_);
        }
        // The window's notes go on top, and stay out of a screenshot.
        host_.picture(frame, now());
        on_screen_ = frame_hash(frame);
        current_.reset();
        host_.end_retrace();
    }

    std::vector<Played> log;
    Screenshots screenshots;
    int pauses = 0, rewinds = 0, loads = 0, seeks = 0;

  private:
    static TimelineConfig config() {
        TimelineConfig config;
        config.keyframe_every = 64;
        config.seek_keyframe_every = 512;
        config.load_ahead = false;  // the trace is written along
        return config;
    }

    static TimelineHost::Clock::time_point now() { return TimelineHost::Clock::now(); }
    void press(HostAction action, bool down = true) {
        host_.host_key(usage_for(action), down, false, now());
    }

    void screenshot() {
        if (!on_screen_) return;
        ++screenshots.taken;
        const platform::Frame* saved = host_.shown_frame();
        screenshots.wrong += saved == nullptr || frame_hash(*saved) != *on_screen_;
        screenshots.machine_frame_differs += frame_hash(pc_.last_frame()) != *on_screen_;
    }

    void act() {
        const auto roll = random_() % 10;
        if (roll < 3) {
            ++pauses;
            press(HostAction::pause);
        } else if (roll < 5) {
            ++rewinds;
            rewind_left_ = 1 + static_cast<int>(random_() % 200);
            press(HostAction::rewind);
        } else if (roll < 7) {
            press(HostAction::quick_save);
        } else if (roll < 8) {
            // Only a slot of this timeline: a state of another would need its trace.
            if (!slots_.slots.empty()) {
                const std::uint64_t at = states_.state_retrace(slots_.slots.at(1).state);
                KeyLog ours = host_.timeline().keys();
                KeyLog theirs = *slots_.slots.at(1).keys;
                ours.cut_after(at);
                if (ours.size() == theirs.size() && at <= host_.timeline().retrace()) {
                    ++loads;
                    press(HostAction::quick_load);
                }
            }
        } else if (host_.timeline().retrace() > 800) {
            // Five seconds back, still in play: the title before it waits for keys long gone.
            ++seeks;
            press(HostAction::seek_back_seconds);
        }
    }

    void rewind() {
        for (; rewind_left_ > 0; --rewind_left_) {
            const platform::Frame* frame = nullptr;
            if (!host_.rewind_step(frame)) return;
        }
        press(HostAction::rewind, false);
    }

    platform::Pc& pc_;
    SessionStates states_;
    MemorySlots slots_;
    TimelineHost host_;
    TimelineRecordingFile recording_;
    std::mt19937 random_;
    std::multimap<std::uint64_t, ScanBytes> presses_;
    std::vector<ScanBytes> waiting_;
    std::optional<Played> current_;
    std::optional<std::uint64_t> on_screen_;  // the game's picture last shown
    bool arrived_ = false;
    std::uint64_t step_ = 0;
    int rewind_left_ = 0;
};

std::string straight_trace(const std::string& keys_path, const std::string& trace_path) {
    Options options;
    options.headless = true;
    options.trace_path = trace_path;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(1000);
    Session session(options, load_key_script(keys_path), pc);
    EXPECT_EQ(session.run(), 0);
    return read_file(trace_path);
}

TEST(RunAheadTimeline, ShowsTheFrameAheadThroughPausesRewindsLoadsAndSeeks) {
    constexpr std::size_t kAhead = 2;
    int compared = 0, compared_paused = 0, compared_after_jumps = 0, ahead = 0, played = 0;
    int pauses = 0, rewinds = 0, loads = 0, seeks = 0;
    Screenshots screenshots;
    for (const std::uint32_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string name = "run_ahead_timeline_" + std::to_string(seed);
        Options options;
        options.calendar_time = 1000;
        options.trace_path = output_path(name + ".jsonl");
        options.record_path = output_path(name + ".keys");
        platform::Pc pc(platform::make_virtual_time());
        pc.set_calendar_base(1000);
        Session session(options, KeyScript{}, pc);
        session.set_trace_follows_loads(true);
        Player player(session, pc, *session.recording(), seed);
        session.set_front_end(&player);
        session.set_run_ahead(static_cast<int>(kAhead));
        ASSERT_EQ(session.run(), 0);
        pauses += player.pauses;
        rewinds += player.rewinds;
        loads += player.loads;
        seeks += player.seeks;
        screenshots.taken += player.screenshots.taken;
        screenshots.wrong += player.screenshots.wrong;
        screenshots.machine_frame_differs += player.screenshots.machine_frame_differs;

        const std::vector<Played>& log = player.log;
        played += static_cast<int>(log.size());
        for (std::size_t i = 0; i + kAhead < log.size(); ++i) {
            // The machine plays on from R to R + N: the retraces follow one another, no key comes
            // after R's (the pause's picture is made before R's own) and no state is taken back.
            bool straight = true;
            for (std::size_t j = i + 1; j <= i + kAhead; ++j) {
                straight = straight && log[j].retrace == log[i].retrace + (j - i) && !log[j].keys &&
                           !log[j].arrived;
            }
            if (!log[i].ahead) continue;
            ++ahead;
            if (!straight) continue;
            EXPECT_EQ(log[i].shown, log[i + kAhead].real) << "after retrace " << log[i].retrace;
            ++compared;
            if (log[i].arrived || (i > 0 && log[i - 1].arrived)) ++compared_after_jumps;
            if (log[i].paused && !log[i].keys) {
                EXPECT_EQ(*log[i].paused, log[i + kAhead].real) << "paused at " << log[i].retrace;
                ++compared_paused;
            }
        }
        EXPECT_EQ(straight_trace(*options.record_path, output_path(name + ".replay.jsonl")),
                  read_file(*options.trace_path));
    }
    // Run-ahead shows every played retrace from the first pass of play on: all but the title and
    // the first level screen, about a fifth of each session.
    EXPECT_GT(ahead, played * 2 / 3);
    EXPECT_GT(compared, 3000);
    EXPECT_GT(compared_paused, 5);
    EXPECT_GT(compared_after_jumps, 10);
    EXPECT_GT(pauses, 5);
    EXPECT_GT(rewinds, 3);
    EXPECT_GT(loads + seeks, 3);
    EXPECT_EQ(screenshots.wrong, 0) << "of " << screenshots.taken << " screenshots";
    // Often the machine has drawn another picture by then (not on the title, in the pauses, nor
    // on the retraces a walk does not move on).
    EXPECT_GT(screenshots.machine_frame_differs, screenshots.taken / 5);
}

}  // namespace
}  // namespace host
