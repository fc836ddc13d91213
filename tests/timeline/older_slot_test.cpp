// A slot or a state file of another version, in the window and the page (TimelineHost by its
// keys, on the game): the note offers the replay with how much play it is, the same key again
// plays it from power-on and goes on at the state's retrace as the straight run did, the load is
// undone as any load, and a replay that leads elsewhere, or a state without its keys, leaves the
// run and the slot as they were.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "frame_hash.h"
#include "host/base/options.h"
#include "host/session/session.h"
#include "host/session/session_states.h"
#include "host/state/saved_state.h"
#include "host/timeline/host_keys.h"
#include "host/timeline/state_slots.h"
#include "host/timeline/timeline_host.h"
#include "memory_slots.h"
#include "other_version.h"

namespace host {
namespace {

using host_test::as_written_by;
using host_test::Bytes;
using host_test::frame_hash;

constexpr std::uint64_t kSaveStep = 400;

// The slots, and the state kept at the last close.
struct OlderStore final : MemorySlots {
    std::optional<StoredSlot> load_resume() override { return resume; }
    bool resume_kept() override { return resume.has_value(); }
    std::optional<StoredSlot> resume;
};

// Plays into the maze and walks right; at kSaveStep it quick-saves into slot 1, and then makes
// slots 1 to 3 what another version would have left: the same state with its keys, the same
// with one key fewer (the keys lead elsewhere), and without its keys; the state kept at the
// close is slot 1's. `script` then works the
// host's keys by the step.
class OlderSlots final : public FrontEnd {
  public:
    using Step = std::function<void(OlderSlots&)>;

    OlderSlots(Session& session, platform::Pc& pc, std::map<std::uint64_t, Step> script)
        : pc_(pc),
          states_(session),
          host_(states_, {}, TimelineConfig{}, &slots),
          script_(std::move(script)) {}

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override {
        host_.begin_retrace(retrace, keyboard, pc_.last_frame());
        if (!host_.played()) return;
        ++step_;
        if (step_ == 150 || step_ == 300) host_.game_key({0x39}, true, keyboard);
        if (step_ == 153 || step_ == 303) host_.game_key({0xB9}, false, keyboard);
        if (step_ == 320) host_.game_key({0x20}, true, keyboard);  // D, held
        if (step_ == kSaveStep) {
            press(HostAction::quick_save);
            saved_at = retrace;
        }
        if (step_ == kSaveStep + 1) make_older_slots();
        if (const auto it = script_.find(step_); it != script_.end()) it->second(*this);
        if (step_ == 700) throw platform::PowerOff{0};
    }
    void state_loaded(std::uint64_t retrace) override {
        host_.arrive(retrace, pc_.last_frame());
        arrivals.push_back(retrace);
    }
    bool wants_frame(std::uint64_t) override { return true; }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        const std::uint64_t retrace = pc_.retraces();
        // The first time a retrace is shown, and each time again after a load.
        if (!shown.contains(retrace)) shown[retrace] = frame_hash(frame);
        if (!arrivals.empty() && arrivals.back() == retrace) shown_at_arrival = frame_hash(frame);
        host_.end_retrace();
    }

    void press(HostAction action) {
        const TimelineHost::Clock::time_point now = TimelineHost::Clock::now();
        for (const bool down : {true, false}) host_.host_key(usage_for(action), down, false, now);
    }
    void accept_offer() { host_.accept_offer(TimelineHost::Clock::now()); }
    // The note as the player sees it just after the host's last act: a replay the act waited for
    // may take longer than a note is shown (a loaded machine, a sanitizer build), and its note is
    // still there when the replay is over.
    void keep_note() { notes.push_back(host_.note(TimelineHost::Clock::now())); }

    TimelineHost& host() { return host_; }
    std::uint64_t retrace() const { return pc_.retraces(); }

    OlderStore slots;
    std::map<int, Bytes> files;  // each slot as another version wrote it
    std::uint64_t saved_at = 0;
    std::vector<std::uint64_t> arrivals;
    std::vector<std::string> notes;
    std::map<std::uint64_t, std::uint64_t> shown;
    std::uint64_t shown_at_arrival = 0;

  private:
    void make_older_slots() {
        const StoredSlot ours = slots.slots.at(1);
        SavedState with_keys = decode_state(state_with_keys(ours.state, &*ours.keys));
        files[1] = as_written_by(encode_state(with_keys), "0.9.0");
        SavedState fewer = with_keys;
        fewer.origin->keys.pop_back();  // the D that walks right
        files[2] = as_written_by(encode_state(fewer), "0.9.0");
        SavedState bare = with_keys;
        bare.origin.reset();
        files[3] = as_written_by(encode_state(bare), "0.9.0");
        for (const auto& [slot, file] : files) slots.slots[slot] = {file, std::nullopt};
        slots.resume = StoredSlot{files[1], std::nullopt};
    }

    platform::Pc& pc_;
    SessionStates states_;
    TimelineHost host_;
    std::map<std::uint64_t, Step> script_;
    std::uint64_t step_ = 0;
};

OlderSlots::Step pressing(HostAction action, bool keep_note = true) {
    return [=](OlderSlots& player) {
        player.press(action);
        if (keep_note) player.keep_note();
    };
}

// Runs the game with the player's script; the checks look at what it kept.
template <typename Check>
void play(std::map<std::uint64_t, OlderSlots::Step> script, Check check) {
    Options options;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(1000);
    Session session(options, KeyScript{}, pc);
    OlderSlots player(session, pc, std::move(script));
    session.set_front_end(&player);
    session.run();
    check(player);
}

// A slot with F4, the state kept at the close with End.
TEST(OlderSlots, TheSameKeyAgainReplaysToTheStatesRetraceAndGoesOnThere) {
    struct Case {
        HostAction key;
        std::string offer, loaded;
    };
    const std::vector<Case> cases = {
        {HostAction::quick_load, "STATE 1 IS ANOTHER VERSION'S:\nF4 AGAIN REPLAYS 0:0",
         "STATE 1 LOADED BY REPLAY"},
        {HostAction::resume, "LAST TIME IS ANOTHER VERSION'S:\nEND AGAIN REPLAYS 0:0",
         "LAST TIME LOADED BY REPLAY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        std::uint64_t before_load = 0;
        std::uint64_t after_undo = 0;
        play({{500, pressing(c.key)},
              {501,
               [&](OlderSlots& player) {
                   before_load = player.retrace();
                   EXPECT_TRUE(player.arrivals.empty()) << "the offer loaded the state";
                   player.press(c.key);
                   player.keep_note();
               }},
              {560, pressing(HostAction::undo_load)},
              {561, [&](OlderSlots& player) { after_undo = player.retrace(); }}},
             [&](OlderSlots& player) {
                 ASSERT_EQ(player.notes.size(), 3u);
                 EXPECT_EQ(player.notes[0].rfind(c.offer, 0), 0u) << player.notes[0];
                 EXPECT_NE(player.notes[0].find(" OF PLAY, "), std::string::npos)
                     << player.notes[0];
                 EXPECT_EQ(player.notes[1], c.loaded);
                 EXPECT_EQ(player.notes[2], "LOAD UNDONE");
                 // The load and its undo: the state's retrace, then back where the player left.
                 ASSERT_EQ(player.arrivals.size(), 2u);
                 EXPECT_EQ(player.arrivals[0], player.saved_at);
                 EXPECT_EQ(player.arrivals[1], before_load);
                 EXPECT_EQ(after_undo, before_load + 1);
                 // The slot is still the other version's file, byte for byte.
                 EXPECT_EQ(player.slots.slots.at(1).state, player.files.at(1));
             });
    }
}

TEST(OlderSlots, TheFrameAfterTheReplayIsTheOnePlayedAtThatRetrace) {
    play({{500, pressing(HostAction::quick_load, false)},
          {501, pressing(HostAction::quick_load, false)}},
         [](OlderSlots& player) {
             ASSERT_EQ(player.arrivals.size(), 1u);
             EXPECT_EQ(player.shown_at_arrival, player.shown.at(player.saved_at));
         });
}

// A replay that leads elsewhere, a state without its keys, an offer whose note has gone: the run
// goes on where it was, and the slots are as they were.
TEST(OlderSlots, WhatCannotBeReplayedLeavesTheRunAndTheSlotAsTheyWere) {
    struct Case {
        const char* name;
        std::map<std::uint64_t, OlderSlots::Step> script;
        std::string last_note;
    };
    const std::vector<Case> cases = {
        {"leads elsewhere",
         {{500, pressing(HostAction::slot_2, false)},
          {501, pressing(HostAction::quick_load, false)},
          {502, pressing(HostAction::quick_load)}},
         "STATE 2'S REPLAY LEADS ELSEWHERE:\nNOT LOADED, THE FILE IS KEPT"},
        {"without keys",
         {{500, pressing(HostAction::slot_3, false)},
          {501, pressing(HostAction::quick_load)},
          {502, pressing(HostAction::quick_load)}},
         "STATE 3 IS ANOTHER VERSION'S\nWITHOUT ITS KEYS IT CANNOT BE REPLAYED"},
        {"another note came between",
         {{500, pressing(HostAction::quick_load, false)},
          {501, pressing(HostAction::faster, false)},
          {502, pressing(HostAction::quick_load, false)},
          {503, pressing(HostAction::slot_2)}},
         "SLOT 2 ANOTHER VERSION'S, AT 0:0"},
    };
    std::map<std::uint64_t, std::uint64_t> straight;
    play({}, [&](OlderSlots& player) { straight = player.shown; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(c.script, [&](OlderSlots& player) {
            EXPECT_TRUE(player.arrivals.empty());
            // Every retrace shows what the run without the offer showed.
            EXPECT_TRUE(player.shown == straight);
            ASSERT_FALSE(player.notes.empty());
            EXPECT_EQ(player.notes.back().rfind(c.last_note, 0), 0u) << player.notes.back();
            for (const auto& [slot, file] : player.files) {
                EXPECT_EQ(player.slots.slots.at(slot).state, file);
            }
        });
    }
}

// A file brought in (dropped on the window, the page's Load state file) is offered with the
// quick-load key; the page's prompt takes the offer as the key does.
TEST(OlderSlots, AStateFileIsOfferedAndThePromptReplaysIt) {
    std::string offered;
    play({{500,
           [&](OlderSlots& player) {
               player.host().load_state_file(player.files.at(1), TimelineHost::Clock::now());
               offered = player.host().offer(TimelineHost::Clock::now());
           }},
          {501,
           [](OlderSlots& player) {
               player.accept_offer();
               player.keep_note();
           }}},
         [&](OlderSlots& player) {
             EXPECT_EQ(offered.rfind("STATE FILE IS ANOTHER VERSION'S:\nF4 REPLAYS 0:0", 0), 0u)
                 << offered;
             ASSERT_EQ(player.arrivals.size(), 1u);
             EXPECT_EQ(player.arrivals[0], player.saved_at);
             EXPECT_EQ(player.notes.at(0), "STATE FILE LOADED BY REPLAY");
             EXPECT_EQ(player.host().offer(TimelineHost::Clock::now()), "");
         });
}

}  // namespace
}  // namespace host
