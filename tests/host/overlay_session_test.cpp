// The frame counter and the keys held change the picture the player is shown and nothing else:
// a session played through the player's path with run-ahead and a seek back writes the same
// trace, recording and shots with the overlay shown as without it, and the host's picture a clip
// takes is the same frame for frame. Only the picture shown differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame_hash.h"
#include "host/base/options.h"
#include "host/player/player_path.h"
#include "host/session/session.h"
#include "host/session/session_states.h"
#include "program_runner.h"

namespace host {
namespace {

using host_test::frame_hash;
using host_test::output_path;
using host_test::read_file;

constexpr KeyUsage kInsert = 0x49, kLeftBracket = 0x2F, kSpace = 0x2C, kEsc = 0x29;
constexpr KeyUsage kW = 0x1A, kA = 0x04, kS = 0x16, kD = 0x07, kLeftShift = 0xE1, kRight = 0x4F;

// The window's way with a session, without the window: events into the path, the host's picture
// for a clip, the overlaid one for the screen.
class OverlayPlayer final : public FrontEnd {
  public:
    OverlayPlayer(Session& session, platform::Pc& pc, bool overlay)
        : pc_(pc),
          states_(session),
          path_({.machine = states_,
                 .watched = {},
                 .timeline = {},
                 .recording = session.recording()}),
          overlay_(overlay) {
        // Title, level screen, then walking and looking around with the speed key.
        for (const auto& [step, usage] :
             std::vector<std::pair<std::uint64_t, KeyUsage>>{{20, kSpace},
                                                             {60, kSpace},
                                                             {190, kD},
                                                             {230, kS},
                                                             {260, kLeftShift},
                                                             {262, kA},
                                                             {300, kW},
                                                             {330, kRight},
                                                             {420, kD},
                                                             {520, kS}}) {
            events_.insert({step, {usage, true}});
            events_.insert({step + (usage == kSpace ? 3 : 35), {usage, false}});
        }
        // Five seconds back from the middle of the walk: the timeline loads a keyframe.
        events_.insert({450, {kLeftBracket, true}});
        events_.insert({451, {kLeftBracket, false}});
        for (std::uint64_t step = 700; step < 1000; step += 40) {
            events_.insert({step, {kEsc, true}});
            events_.insert({step + 3, {kEsc, false}});
        }
        if (!overlay) return;
        // On from the title, off for a stretch, on again before the seek.
        for (const std::uint64_t step : {5, 240, 320}) {
            events_.insert({step, {kInsert, true}});
            events_.insert({step + 1, {kInsert, false}});
        }
    }

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override {
        path_.begin_retrace(retrace, keyboard, pc_.last_frame());
        if (path_.live()) {
            ++step_;
            const auto [first, end] = events_.equal_range(step_);
            for (auto it = first; it != end; ++it)
                path_.key(it->second.first, it->second.second, false);
        }
        path_.take_input(keyboard, PlayerPath::Clock::now());
    }
    void state_loaded(std::uint64_t retrace) override { path_.arrive(retrace, pc_.last_frame()); }
    bool wants_frame(std::uint64_t) override { return path_.wants_frame(PlayerPath::Clock::now()); }
    bool plays(std::uint64_t) override { return path_.played(); }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        if (path_.played()) {
            const platform::Frame& picture = path_.picture(frame, PlayerPath::Clock::now());
            clip[pc_.retraces()] = frame_hash(picture);
            most_ahead = std::max(most_ahead, picture_ahead());
            const platform::Frame& shown = path_.overlaid(picture, picture_ahead());
            if (&shown != &picture) ++overlaid;
            if (frame_hash(shown) != frame_hash(picture)) ++shown_differently;
        }
        path_.end_retrace();
    }

    std::map<std::uint64_t, std::uint64_t> clip;  // by retrace, the last served
    int overlaid = 0, shown_differently = 0;
    std::uint64_t most_ahead = 0;

  private:
    platform::Pc& pc_;
    SessionStates states_;
    PlayerPath path_;
    bool overlay_;
    std::multimap<std::uint64_t, std::pair<KeyUsage, bool>> events_;
    std::uint64_t step_ = 0;
};

struct Outputs {
    std::string trace, recording, shot;
    std::map<std::uint64_t, std::uint64_t> clip;
    int overlaid = 0, shown_differently = 0;
    std::uint64_t most_ahead = 0;
};

Outputs play(bool overlay) {
    const std::string tag = std::string("overlay_session_") + (overlay ? "on" : "off");
    Options options;
    options.trace_path = output_path(tag + ".jsonl");
    options.record_path = output_path(tag + ".keys");
    options.shots.push_back({400, output_path(tag + ".png")});
    options.max_retraces = 20'000;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(1000);
    Outputs outputs;
    {
        Session session(options, KeyScript{}, pc);
        session.set_trace_follows_loads(true);
        OverlayPlayer player(session, pc, overlay);
        session.set_front_end(&player);
        session.set_run_ahead(2);
        EXPECT_EQ(session.run(), 0);
        outputs.clip = player.clip;
        outputs.overlaid = player.overlaid;
        outputs.shown_differently = player.shown_differently;
        outputs.most_ahead = player.most_ahead;
    }
    outputs.trace = read_file(*options.trace_path);
    std::istringstream recording(read_file(*options.record_path));
    for (std::string line; std::getline(recording, line);) {
        if (!line.starts_with("#")) outputs.recording += line + "\n";  // its header names it
    }
    outputs.shot = read_file(options.shots.front().path);
    return outputs;
}

TEST(OverlaySession, TheOverlayChangesThePictureShownAndNothingElse) {
    const Outputs off = play(false);
    const Outputs on = play(true);
    ASSERT_FALSE(off.trace.empty());
    ASSERT_FALSE(off.recording.empty());
    ASSERT_FALSE(off.shot.empty());
    EXPECT_TRUE(on.trace == off.trace) << "the traces differ";
    EXPECT_EQ(on.recording, off.recording);
    EXPECT_TRUE(on.shot == off.shot) << "the shots differ";
    EXPECT_TRUE(on.clip == off.clip) << "the pictures a clip takes differ";
    EXPECT_EQ(off.overlaid, 0) << "off by default";
    EXPECT_GT(on.overlaid, 300);
    EXPECT_EQ(on.shown_differently, on.overlaid);
    EXPECT_EQ(on.most_ahead, 2u) << "the counter is told the picture is two retraces ahead";
}

}  // namespace
}  // namespace host
