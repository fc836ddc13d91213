// The timeline on the game itself, worked as the window and the page work it (TimelineHost, by
// its keys): on random key scripts, random quick saves and loads, rewinds and seeks end with a
// --record file that a straight run replays to exactly the trace the session wrote, and every
// frame a rewind shows is the frame that retrace showed when it was played. One slot holds a
// state of another run, whose clock began at another time (an earlier window's).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "frame_hash.h"
#include "host/base/options.h"
#include "host/input/key_recording.h"
#include "host/input/key_script.h"
#include "host/session/session.h"
#include "host/session/session_states.h"
#include "host/state/saved_state.h"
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

constexpr std::int64_t kClock = 1000, kOtherClock = 2000;

// Slots as the window keeps them: each knows the clock of the run that saved it.
struct GameSlots final : MemorySlots {
    void save(int slot, const std::vector<std::uint8_t>& state, const KeyLog* keys) override {
        slots[slot] = {state, keys != nullptr ? std::optional(*keys) : std::nullopt,
                       decode_state(state).start.machine.calendar_base};
    }
};

// A slot of another run: Space on the title and the level screen, a few steps, saved at 520.
StoredSlot other_runs_slot() {
    KeyLog keys;
    for (const auto& [retrace, code] : std::vector<std::pair<std::uint64_t, std::uint8_t>>{
             {150, 0x39}, {153, 0xB9}, {300, 0x39}, {303, 0xB9}, {400, 0x20}, {460, 0xA0}}) {
        keys.append({retrace, ScanBytes{code}, (code & 0x80) == 0});
    }
    KeyScript script;
    for (const LoggedKey& key : keys.keys()) script.add(key.retrace, key.bytes);
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(kOtherClock);
    Session session(Options{}, std::move(script), pc);
    struct Saver final : FrontEnd {
        explicit Saver(Session& session) : session(session) {}
        void queue_input(std::uint64_t retrace, platform::KeyboardController&) override {
            if (retrace < 520) return;
            state = session.save_state();
            throw platform::PowerOff{0};
        }
        void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
        void present(const platform::Frame&) override {}
        Session& session;
        std::vector<std::uint8_t> state;
    } saver(session);
    session.set_front_end(&saver);
    session.run();
    return {saver.state, keys, kOtherClock};
}
// A player: presses the script's keys at its own pace (the n-th retrace it plays), and now and
// then a timeline key.
class Player final : public FrontEnd {
  public:
    Player(Session& session, platform::Pc& pc, KeyRecording& recording, std::uint32_t seed)
        : pc_(pc),
          states_(session),
          host_(states_, {}, config(), &slots_),
          recording_(recording),
          random_(seed) {
        host_.timeline().set_recording(&recording_);
        slots_.slots[3] = other_runs_slot();
        for (std::uint64_t step = 310; step < 1600; step += 1 + random_() % 25) {
            static const std::array<std::uint8_t, 14> kCodes = {
                0x11, 0x1E, 0x1F, 0x20, 0x2A, 0x31, 0x39, 0x02, 0x03, 0x11, 0x20, 0x1F, 0x1E, 0x20};
            const std::uint8_t code = kCodes[random_() % kCodes.size()];
            presses_.emplace(step, ScanBytes{code});
            presses_.emplace(step + 1 + random_() % 60, ScanBytes{std::uint8_t(code | 0x80)});
        }
        // Esc until the game ends: the title and level screens take it as any key.
        std::vector<std::pair<std::uint64_t, std::uint8_t>> taps = {{150, 0x39}, {300, 0x39}};
        for (std::uint64_t step = 1700; step < 2000; step += 50) taps.emplace_back(step, 0x01);
        for (const auto& [step, code] : taps) {
            presses_.emplace(step, ScanBytes{code});
            presses_.emplace(step + 3, ScanBytes{std::uint8_t(code | 0x80)});
        }
    }

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override {
        host_.begin_retrace(retrace, keyboard, pc_.last_frame());
        if (host_.rewinding()) return rewind();
        if (!host_.played()) return;
        ++step_;
        // A timeline key may come before the game's keys of the same retrace; those then wait,
        // as the window's and the page's do, until the timeline takes them.
        const bool acts = step_ > 160 && step_ < 1690;
        const bool act_first = acts && random_() % 2 == 0;
        if (act_first) maybe_act();
        const auto [first, end] = presses_.equal_range(step_);
        for (auto it = first; it != end; ++it) waiting_.push_back(it->second);
        if (host_.takes_game_keys()) {
            for (const ScanBytes& key : std::exchange(waiting_, {})) {
                host_.game_key(key, (key[0] & 0x80) == 0, keyboard);
            }
        }
        if (acts && !act_first) maybe_act();
    }
    void state_loaded(std::uint64_t retrace) override { host_.arrive(retrace, pc_.last_frame()); }
    bool wants_frame(std::uint64_t) override {
        return host_.wants_frame(TimelineHost::Clock::now());
    }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        // Not a frame the host has just left behind (a load, a seek, the rewind's end).
        if (host_.takes_game_keys()) shown_[pc_.retraces()] = frame_hash(frame);
        host_.end_retrace();
    }

    int rewind_frames = 0, actions = 0;

  private:
    static TimelineConfig config() {
        TimelineConfig config;
        config.keyframe_every = 64;
        config.seek_keyframe_every = 512;
        config.load_ahead = false;  // the trace is written along
        return config;
    }

    void press(HostAction action, bool down = true) {
        host_.host_key(usage_for(action), down, false, TimelineHost::Clock::now());
    }

    void maybe_act() {
        const auto roll = random_() % 1000;
        if (roll >= 25) return;
        ++actions;
        if (roll < 5) {
            press(HostAction::quick_save);
        } else if (roll < 9) {
            forget_shown_off_the_slot();
            press(HostAction::quick_load);
        } else if (roll < 11) {
            slot_ = 1 + static_cast<int>(random_() % 3);
            press(static_cast<HostAction>(static_cast<int>(HostAction::slot_1) + slot_ - 1));
        } else if (roll < 17) {
            rewind_left_ = 1 + static_cast<int>(random_() % 300);
            press(HostAction::rewind);
        } else if (roll < 21) {
            press(HostAction::seek_back_seconds);
        } else if (roll < 23) {
            press(HostAction::seek_forward_seconds);
        } else if (roll < 24) {
            press(HostAction::seek_start);
        } else {
            // Back to a timeline the test no longer knows the frames of.
            shown_.clear();
            press(HostAction::undo_load);
        }
        cut_shown_after(host_.timeline().retrace());
    }

    // A slot from another timeline (a branch left behind) shows other frames from where the two
    // part on.
    void forget_shown_off_the_slot() {
        const auto stored = slots_.slots.find(slot_);
        if (stored == slots_.slots.end()) return;
        // Another run's frames are another game's from power-on.
        if (stored->second.calendar_seconds != pc_.calendar_base()) return shown_.clear();
        const auto parted = first_difference(*stored->second.keys, host_.timeline().keys());
        if (parted) cut_shown_after(*parted - 1);
    }

    // What the machine stands still for: frames back in time, each the one played there.
    void rewind() {
        for (; rewind_left_ > 0; --rewind_left_) {
            const platform::Frame* frame = nullptr;
            if (!host_.rewind_step(frame)) return;
            if (frame == nullptr) continue;
            ++rewind_frames;
            const std::uint64_t at = host_.timeline().rewind_retrace();
            if (const auto seen = shown_.find(at); seen != shown_.end()) {
                ASSERT_EQ(frame_hash(*frame), seen->second) << "the rewind's frame of " << at;
            }
        }
        press(HostAction::rewind, false);
        cut_shown_after(host_.timeline().rewind_retrace());
    }
    void cut_shown_after(std::uint64_t retrace) {
        shown_.erase(shown_.upper_bound(retrace), shown_.end());
    }

    platform::Pc& pc_;
    SessionStates states_;
    GameSlots slots_;
    TimelineHost host_;
    TimelineRecordingFile recording_;
    std::mt19937 random_;
    std::multimap<std::uint64_t, ScanBytes> presses_;
    std::vector<ScanBytes> waiting_;
    std::map<std::uint64_t, std::uint64_t> shown_;
    std::uint64_t step_ = 0;
    int rewind_left_ = 0;
    int slot_ = 1;
};

std::string straight_trace(const std::string& keys_path, const std::string& trace_path,
                           std::int64_t clock) {
    Options options;
    options.headless = true;
    options.trace_path = trace_path;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(clock);
    Session session(options, load_key_script(keys_path), pc);
    EXPECT_EQ(session.run(), 0);
    return read_file(trace_path);
}

TEST(TimelineOnTheGame, RandomSavesLoadsRewindsAndSeeksEndOnARecordingThatReplaysTheTrace) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string tag = "timeline_game_" + std::to_string(seed);
        Options options;
        options.trace_path = output_path(tag + ".jsonl");
        options.max_retraces = 20'000;
        platform::Pc pc(platform::make_virtual_time());
        pc.set_calendar_base(kClock);
        Session session(options, KeyScript{}, pc);
        session.set_trace_follows_loads(true);
        KeyRecording recording(output_path(tag + ".keys"), kClock);
        Player player(session, pc, recording, seed);
        session.set_front_end(&player);
        ASSERT_NO_THROW(EXPECT_EQ(session.run(), 0));
        recording.close();
        EXPECT_GT(player.actions, 20);
        EXPECT_GT(player.rewind_frames, 100);
        const std::string written = read_file(*options.trace_path);
        // The recording's clock is the run's it ends on.
        const std::string straight =
            straight_trace(output_path(tag + ".keys"), output_path(tag + ".straight.jsonl"),
                           session.calendar_seconds());
        ASSERT_TRUE(straight == written) << "the recording does not replay the trace: " << tag
                                         << ".jsonl and " << tag << ".straight.jsonl differ";
    }
}

// A player who walks a little, loads the other run's slot, walks on in it and ends the game.
class SlotLoader final : public FrontEnd {
  public:
    SlotLoader(Session& session, platform::Pc& pc, KeyRecording& recording)
        : pc_(pc), states_(session), host_(states_, {}, config(), &slots_), recording_(recording) {
        host_.timeline().set_recording(&recording_);
        slots_.slots[3] = other_runs_slot();
    }
    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override {
        host_.begin_retrace(retrace, keyboard, pc_.last_frame());
        if (!host_.takes_game_keys()) return;
        ++step_;
        if (step_ == 700) {
            press(HostAction::slot_3);
            press(HostAction::quick_load);
            return;
        }
        static const std::map<std::uint64_t, std::uint8_t> kKeys = {
            {150, 0x39}, {153, 0xB9}, {300, 0x39},  {303, 0xB9},  {350, 0x1E},  {420, 0x9E},
            {500, 0x11}, {560, 0x91}, {760, 0x1F},  {820, 0x9F},  {900, 0x01},  {903, 0x81},
            {960, 0x01}, {963, 0x81}, {1020, 0x01}, {1023, 0x81}, {1080, 0x01}, {1083, 0x81}};
        if (const auto key = kKeys.find(step_); key != kKeys.end()) {
            host_.game_key(ScanBytes{key->second}, (key->second & 0x80) == 0, keyboard);
        }
    }
    void state_loaded(std::uint64_t retrace) override { host_.arrive(retrace, pc_.last_frame()); }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame&) override { host_.end_retrace(); }

  private:
    static TimelineConfig config() {
        TimelineConfig config;
        config.load_ahead = false;  // the trace is written along
        return config;
    }
    void press(HostAction action) {
        host_.host_key(usage_for(action), true, false, TimelineHost::Clock::now());
        host_.host_key(usage_for(action), false, false, TimelineHost::Clock::now());
    }

    platform::Pc& pc_;
    SessionStates states_;
    GameSlots slots_;
    TimelineHost host_;
    TimelineRecordingFile recording_;
    std::uint64_t step_ = 0;
};

TEST(TimelineOnTheGame, ALoadOfAnotherRunsSlotWritesTheTraceItsRecordingReplaysTo) {
    const std::string tag = "timeline_game_other_run";
    Options options;
    options.trace_path = output_path(tag + ".jsonl");
    options.max_retraces = 20'000;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(kClock);
    Session session(options, KeyScript{}, pc);
    session.set_trace_follows_loads(true);
    KeyRecording recording(output_path(tag + ".keys"), kClock);
    SlotLoader player(session, pc, recording);
    session.set_front_end(&player);
    ASSERT_NO_THROW(EXPECT_EQ(session.run(), 0));
    recording.close();
    ASSERT_EQ(session.calendar_seconds(), kOtherClock) << "the slot was not loaded";
    const std::string written = read_file(*options.trace_path);
    const std::string straight = straight_trace(output_path(tag + ".keys"),
                                                output_path(tag + ".straight.jsonl"), kOtherClock);
    ASSERT_TRUE(straight == written) << "the recording does not replay the trace: " << tag
                                     << ".jsonl and " << tag << ".straight.jsonl differ";
}

}  // namespace
}  // namespace host
