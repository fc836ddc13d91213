// The player's rules, as every front end meets them: one table of event sequences and what the
// game must get from each, played by a small test front end over the path in the two ways a front
// end can stand still: inside the retrace's input step, as the window does (what comes meanwhile
// reaches the game in that retrace), and after it, as the page does (the machine stands at its
// next wait and what comes meanwhile goes in at the next retrace). Whatever the case, the
// recording it ends with replays the run.
#include "host/player/player_path.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fake_run.h"
#include "host/timeline/host_keys.h"
#include "memory_slots.h"

namespace host::test {
namespace {

enum class Flow { stands_in_input, stands_after_input };

// One event as a front end hands it over: "+D" and "-D" a key down and up (by the names below),
// "pad+A" and "pad-" a pad holding its A button and nothing, "focus" the focus lost, "hide" and
// "show" the window minimized and back.
using Events = std::vector<std::string>;

const std::map<std::string, KeyUsage> kKeys = {
    {"D", 0x07},     {"W", 0x1A},     {"Enter", 0x28},  {"LAlt", 0xE2},  {"F2", 0x3B},
    {"F4", 0x3D},    {"F10", 0x43},   {"F12", 0x45},    {"Pause", 0x48}, {"Backspace", 0x2A},
    {"Minus", 0x2D}, {"Space", 0x2C}, {"Insert", 0x49},
};

std::string bytes_text(std::uint64_t retrace, const ScanBytes& bytes) {
    std::ostringstream out;
    out << retrace << ':' << std::hex << std::uppercase;
    for (std::size_t i = 0; i < bytes.size(); ++i) out << (i ? "," : "") << int(bytes[i]);
    return out.str();
}

ScanBytes queued(const platform::KeyboardController& keyboard) {
    platform::KeyboardController copy = keyboard;
    ScanBytes bytes;
    while (copy.irq_pending()) {
        copy.begin_service();
        bytes.push_back(copy.read_data());
        copy.write_pic_command(0x20);
    }
    return bytes;
}

struct Case {
    std::string name;
    // The events that come before each retrace's input step (a retrace replayed on the way
    // takes none: they come at the next one played).
    std::map<std::uint64_t, Events> at = {};
    // The events that come while the machine stands still, one group before each step of it.
    std::vector<Events> while_still = {};
    // How many retraces are served after the last event's.
    int then;
    // What the game got at the retraces played ("RETRACE:BYTES ..."), and the keys of the
    // timeline at the end (the --record file), the same but for what a jump cut off.
    std::string got_in_input, got_after_input;
    std::string recorded_in_input, recorded_after_input;
    std::vector<FrontEndAction> own_actions = {};
    // Whether the frame counter and the keys held are on the picture at the end.
    bool overlay_on = false;
};

// A fourth front end: it hands over a case's events and serves retraces as a front end does.
class TestFrontEnd {
  public:
    TestFrontEnd(const Case& test, Flow flow)
        : case_(test),
          flow_(flow),
          path_({.machine = run_,
                 .watched = {},
                 .timeline = {.keyframe_every = 16, .seek_keyframe_every = 64, .history = 500},
                 .slots = &slots_,
                 .recording = nullptr,
                 .own_keys = window_keys(),
                 .on_own_key = [this](FrontEndAction action) { actions.push_back(action); }}) {}

    void play() {
        const std::uint64_t last_event = case_.at.empty() ? 0 : case_.at.rbegin()->first;
        while (fed_to_ < last_event) serve();
        for (int i = 0; i < case_.then; ++i) serve();
        EXPECT_EQ(next_still_, case_.while_still.size()) << "events left for a stand still";
    }

    std::string recorded() {
        std::string text;
        for (const LoggedKey& key : path_.timeline().keys().keys()) {
            text += (text.empty() ? "" : " ") + bytes_text(key.retrace, key.bytes);
        }
        return text;
    }

    // The machine's run, on the timeline it ended on, against a straight run of the recording.
    void expect_the_recording_replays() {
        EXPECT_EQ(run_.trace, straight_trace(path_.timeline().keys().keys(), run_.retrace))
            << "the recording does not replay the run";
    }

    // Whether the picture shown has the overlay drawn on it.
    bool overlay_on() { return &path_.overlaid(run_.frame, 0) != &run_.frame; }

    std::string got;
    std::vector<FrontEndAction> actions;

  private:
    void serve() {
        const std::uint64_t retrace = run_.next_retrace();
        if (path_.wants_frame(PlayerPath::Clock::now())) run_.compose();
        if (run_.arrived) {
            path_.arrive(retrace, run_.frame);
        } else {
            path_.begin_retrace(retrace, run_.keyboard, run_.frame);
            const std::size_t before = queued(run_.keyboard).size();
            if (path_.live()) feed_due(retrace);
            if (flow_ == Flow::stands_in_input) {
                path_.input_step(run_.keyboard, [this] { return stand_still(); });
            } else {
                path_.take_input(run_.keyboard, PlayerPath::Clock::now());
            }
            const ScanBytes bytes = queued(run_.keyboard);
            if (bytes.size() > before) {
                got += (got.empty() ? "" : " ") +
                       bytes_text(retrace, ScanBytes(bytes.begin() + before, bytes.end()));
            }
        }
        path_.end_retrace();
        if (flow_ == Flow::stands_after_input) stand_still();
    }

    // False when the case has no events left to end the stand still with.
    bool stand_still() {
        while (path_.standing_still()) {
            if (next_still_ == case_.while_still.size()) {
                ADD_FAILURE() << "the machine stands still at " << run_.retrace
                              << " with no events left";
                return false;
            }
            for (const std::string& event : case_.while_still[next_still_++]) feed(event);
            if (path_.stand_step(PlayerPath::Clock::now()).kind ==
                PlayerPath::StandStep::Kind::go_on) {
                break;
            }
        }
        return true;
    }

    void feed_due(std::uint64_t retrace) {
        for (auto it = case_.at.begin(); it != case_.at.end() && it->first <= retrace;) {
            if (it->first > fed_to_) {
                for (const std::string& event : it->second) feed(event);
            }
            ++it;
        }
        fed_to_ = retrace;
    }

    void feed(const std::string& event) {
        if (event == "focus") return path_.focus_lost();
        if (event == "hide" || event == "show") return path_.set_hidden(event == "hide");
        if (event.starts_with("pad")) {
            PadState pad;
            pad.a = event == "pad+A";
            return path_.pads({&pad, 1});
        }
        const auto key = kKeys.find(event.substr(1));
        ASSERT_NE(key, kKeys.end()) << event;
        path_.key(key->second, event[0] == '+', false);
    }

    const Case& case_;
    Flow flow_;
    FakeRun run_;
    MemorySlots slots_;
    PlayerPath path_;
    std::uint64_t fed_to_ = 0;
    std::size_t next_still_ = 0;
};

const Case kCases[] = {
    {.name = "a tap within one retrace is let go of at the next",
     .at = {{10, {"+D", "-D"}}},
     .then = 2,
     .got_in_input = "10:20 11:A0",
     .got_after_input = "10:20 11:A0",
     .recorded_in_input = "10:20 11:A0",
     .recorded_after_input = "10:20 11:A0"},
    // Alt+Enter and F12 belong to the window and go nowhere else, their releases neither; the
    // Alt's own release waits a retrace as any tap does, and the D after it with it.
    {.name = "the front end's own keys act and never reach the game",
     .at = {{10, {"+LAlt", "+Enter", "-Enter", "-LAlt", "+F12", "-F12", "+D"}}},
     .then = 2,
     .got_in_input = "10:38 11:B8,20",
     .got_after_input = "10:38 11:B8,20",
     .recorded_in_input = "10:38 11:B8 11:20",
     .recorded_after_input = "10:38 11:B8 11:20",
     .own_actions = {FrontEndAction::toggle_fullscreen, FrontEndAction::save_screenshot}},
    // F4 sends the machine back to the state saved at 12; the D pressed after it in the same
    // retrace waits until the machine plays there, and then reaches the game at 13.
    {.name = "a game key after a host key that jumps waits for the jump",
     .at = {{12, {"+F2", "-F2"}}, {20, {"+W", "-W"}}, {30, {"+F4", "+D", "-F4"}}},
     .then = 3,
     .got_in_input = "20:11 21:91 13:20",
     .got_after_input = "20:11 21:91 13:20",
     .recorded_in_input = "13:20",
     .recorded_after_input = "13:20"},
    // D is down in the state saved at 12 and let go of before the load: the game lets go of it
    // after the jump. W, held across the load, stays with the player.
    {.name = "keys held across a load: the ones let go of are let go of in the game",
     .at = {{10, {"+D"}}, {12, {"+F2", "-F2"}}, {14, {"-D"}}, {16, {"+W"}}, {20, {"+F4"}}},
     .then = 3,
     .got_in_input = "10:20 14:A0 16:11 13:A0",
     .got_after_input = "10:20 14:A0 16:11 13:A0",
     .recorded_in_input = "10:20 13:A0",
     .recorded_after_input = "10:20 13:A0"},
    // The pad still holds its button: the key is pressed again once the focus is back.
    {.name = "focus loss lets go of every key, the pads' too",
     .at = {{10, {"+D", "pad+A"}}, {11, {"+W"}}, {12, {"focus"}}, {13, {"pad+A"}}},
     .then = 1,
     .got_in_input = "10:20,39 11:11 12:A0,B9,91 13:39",
     .got_after_input = "10:20,39 11:11 12:A0,B9,91 13:39",
     .recorded_in_input = "10:20 10:39 11:11 12:A0 12:B9 12:91 13:39",
     .recorded_after_input = "10:20 10:39 11:11 12:A0 12:B9 12:91 13:39"},
    // Space is held by the keyboard and by a pad's A button: one make, and one break once both
    // have let go.
    {.name = "a key the keyboard and a pad hold is down until both let go",
     .at = {{10, {"+Space", "pad+A"}}, {11, {"pad-"}}, {12, {"pad+A", "-Space"}}, {13, {"pad-"}}},
     .then = 1,
     .got_in_input = "10:39 13:B9",
     .got_after_input = "10:39 13:B9",
     .recorded_in_input = "10:39 13:B9",
     .recorded_after_input = "10:39 13:B9"},
    // The Pause key's bytes never reach the game. A key pressed during the pause reaches it as
    // it goes on: in the paused retrace for a front end that waits inside it, at the next for
    // one that waits after it; the speed key, which is not the pause's, ends a stand still
    // without ending the pause.
    {.name = "keys pressed during a pause reach the game when it goes on",
     .at = {{10, {"+Pause", "-Pause"}}},
     .while_still = {{}, {"+D"}, {"+Minus", "-Minus"}, {"+Pause"}},
     .then = 2,
     .got_in_input = "10:20",
     .got_after_input = "11:20",
     .recorded_in_input = "10:20",
     .recorded_after_input = "11:20"},
    {.name = "frame advance lets one retrace through and pauses again",
     .at = {{10, {"+Pause"}}},
     .while_still = {{"+F10", "-F10"}, {"+D", "+Pause"}},
     .then = 3,
     .got_in_input = "11:20",
     .got_after_input = "12:20",
     .recorded_in_input = "11:20",
     .recorded_after_input = "12:20"},
    {.name = "a hidden window stands still until it shows again",
     .at = {{10, {"hide"}}},
     .while_still = {{}, {"+D", "show"}},
     .then = 2,
     .got_in_input = "10:20",
     .got_after_input = "11:20",
     .recorded_in_input = "10:20",
     .recorded_after_input = "11:20"},
    // Held back to 38 (two frames of the rewind shown, 39 and 38, before the release), the game
    // goes on at 39 with D let go of: its release came during the rewind and waited for it.
    {.name = "keys during a rewind reach the game when it plays on",
     .at = {{10, {"+D"}}, {40, {"+Backspace"}}},
     .while_still = {{"-D"}, {}, {"-Backspace"}},
     .then = 20,
     .got_in_input = "10:20 39:A0",
     .got_after_input = "10:20 39:A0",
     .recorded_in_input = "10:20 39:A0",
     .recorded_after_input = "10:20 39:A0"},
    // Insert shows and hides the overlay, also while the machine stands still, and neither it
    // nor its release ever reaches the game or the recording.
    {.name = "the overlay's key works in play and in a pause and never reaches the game",
     .at = {{10, {"+D", "+Insert", "-Insert"}}, {11, {"+Pause"}}},
     .while_still = {{"+Insert", "-Insert"}, {"+Insert"}, {"-Insert", "+Pause"}},
     .then = 2,
     .got_in_input = "10:20",
     .got_after_input = "10:20",
     .recorded_in_input = "10:20",
     .recorded_after_input = "10:20",
     .overlay_on = true},
};

class PlayerRules : public ::testing::TestWithParam<Flow> {};

TEST_P(PlayerRules, EveryCaseGivesItsBytesAndRecording) {
    const bool in_input = GetParam() == Flow::stands_in_input;
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        TestFrontEnd front_end(test, GetParam());
        front_end.play();
        EXPECT_EQ(front_end.got, in_input ? test.got_in_input : test.got_after_input);
        EXPECT_EQ(front_end.recorded(),
                  in_input ? test.recorded_in_input : test.recorded_after_input);
        EXPECT_EQ(front_end.actions, test.own_actions);
        EXPECT_EQ(front_end.overlay_on(), test.overlay_on);
        front_end.expect_the_recording_replays();
    }
}

INSTANTIATE_TEST_SUITE_P(StandingStill, PlayerRules,
                         ::testing::Values(Flow::stands_in_input, Flow::stands_after_input),
                         [](const auto& info) {
                             return info.param == Flow::stands_in_input ? "InTheInputStep"
                                                                        : "AfterTheInputStep";
                         });

}  // namespace
}  // namespace host::test
