// Run-ahead on the game itself: the picture presented after retrace R is the real run's frame of
// R + N whenever no key comes in between, a key starts the ahead copy again, and nothing the real
// run writes (trace, sound, output) changes with it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "frame_hash.h"
#include "host/base/errors.h"
#include "host/base/options.h"
#include "host/input/key_script.h"
#include "host/session/session.h"
#include "program_runner.h"

namespace host {
namespace {

using host_test::output_path;
using host_test::read_file;

using host_test::frame_hash;
// Walking and panning from the first level on, the keys held for stretches and changed now and
// then (several at one retrace too), and Esc at the end.
constexpr const char* kWalk = R"(20 down Space
23 up Space
60 down Space
63 up Space
190 down D
230 up D
230 down S
251 up S
251 down LShift
251 down A
290 up A
290 down W
311 up W
311 up LShift
320 down Right
350 up Right
380 down Up
381 up Up
382 down Up
420 up Up
470 down Esc
473 up Esc
)";

KeyScript walk_script() {
    std::istringstream in(kWalk);
    return parse_key_script(in, "walk");
}

// What a player's screen shows: the picture presented after each retrace.
class Screen final : public FrontEnd {
  public:
    explicit Screen(Session& session) : session_(session) {}
    void queue_input(std::uint64_t, platform::KeyboardController&) override {}
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        shown[session_.retrace()] = frame_hash(frame);
        // What a pause would show again is the same picture.
        EXPECT_EQ(frame_hash(session_.picture()), shown[session_.retrace()]);
    }
    std::map<std::uint64_t, std::uint64_t> shown;

  private:
    Session& session_;
};

Options window_like_options() {
    Options options;
    options.calendar_time = 1000;
    return options;
}

struct Played {
    std::map<std::uint64_t, std::uint64_t> shown;
    std::uint64_t restarts = 0;
};

Played play(int run_ahead, Options options = window_like_options()) {
    platform::Pc pc;
    pc.set_calendar_base(*options.calendar_time);
    Session session(options, walk_script(), pc);
    Screen screen(session);
    session.set_front_end(&screen);
    session.set_run_ahead(run_ahead);
    EXPECT_EQ(session.run(), 0);
    return {screen.shown, session.run_ahead_restarts()};
}

std::vector<std::uint64_t> key_retraces() {
    const KeyScript script = walk_script();
    std::vector<std::uint64_t> retraces;
    for (std::size_t i = 0; i < script.size(); ++i) retraces.push_back(script.retrace(i));
    return retraces;
}

bool key_between(std::uint64_t after, std::uint64_t up_to) {
    for (const std::uint64_t retrace : key_retraces()) {
        if (retrace > after && retrace <= up_to) return true;
    }
    return false;
}

// The title and the first level screen come before any frame-loop pass, and are shown as they
// come; the first pass, the camera's glide onto the player, comes soon after the second Space.
constexpr std::uint64_t kTitleUntil = 60;
constexpr std::uint64_t kPlayFrom = 70;

TEST(RunAhead, ShowsTheFrameNRetracesOnWhileTheKeysStayAsTheyAre) {
    const Played real = play(0);
    for (int n = 1; n <= RunAhead::kMostRetraces; ++n) {
        SCOPED_TRACE("run-ahead " + std::to_string(n));
        const Played ahead = play(n);
        ASSERT_EQ(ahead.shown.size(), real.shown.size());
        int compared = 0, differed_from_real = 0;
        for (const auto& [retrace, hash] : ahead.shown) {
            const std::uint64_t later = retrace + static_cast<std::uint64_t>(n);
            if (retrace < kPlayFrom || !real.shown.contains(later) || key_between(retrace, later)) {
                continue;
            }
            EXPECT_EQ(hash, real.shown.at(later)) << "after retrace " << retrace;
            ++compared;
            if (hash != real.shown.at(retrace)) ++differed_from_real;
        }
        EXPECT_GT(compared, 200);
        // The walk moves the picture: showing the frame ahead is not showing the same frame.
        EXPECT_GT(differed_from_real, 60);
    }
}

// Before the first pass of play the copy has nowhere to start from: the real frames.
TEST(RunAhead, ShowsTheTitleAsItComes) {
    const Played real = play(0);
    const Played ahead = play(2);
    for (std::uint64_t retrace = 1; retrace < kTitleUntil; ++retrace) {
        EXPECT_EQ(ahead.shown.at(retrace), real.shown.at(retrace)) << "after retrace " << retrace;
    }
}

// Once the copy runs, it starts again from the real run only at a retrace with new key bytes, and
// once when play begins.
TEST(RunAhead, StartsAgainOnlyWhenAKeyComes) {
    std::uint64_t key_retraces_in_play = 0;
    std::uint64_t last = 0;
    for (const std::uint64_t retrace : key_retraces()) {
        if (retrace >= kPlayFrom && retrace != last) ++key_retraces_in_play;
        last = retrace;
    }
    for (const int n : {1, 2, 4}) {
        const Played ahead = play(n);
        // The first start comes at the first pass; a key of Esc may end the game in the copy, which
        // then starts again at each of the few retraces left.
        EXPECT_GE(ahead.restarts, key_retraces_in_play + 1) << "run-ahead " << n;
        EXPECT_LE(ahead.restarts, key_retraces_in_play + 1 + 4) << "run-ahead " << n;
    }
}

// The real run alone writes: the same trace, sound and output with run-ahead on as off.
TEST(RunAhead, LeavesTheTraceAndTheSoundAsTheyAre) {
    std::map<int, std::pair<std::string, std::string>> written;
    for (const int n : {0, 2, 4}) {
        Options options = window_like_options();
        options.trace_path = output_path("run_ahead_" + std::to_string(n) + ".jsonl");
        options.wav_path = output_path("run_ahead_" + std::to_string(n) + ".wav");
        play(n, options);
        written[n] = {read_file(*options.trace_path), read_file(*options.wav_path)};
    }
    ASSERT_FALSE(written[0].first.empty());
    EXPECT_EQ(written[2].first, written[0].first);
    EXPECT_EQ(written[4].first, written[0].first);
    EXPECT_EQ(written[2].second, written[0].second);
    EXPECT_EQ(written[4].second, written[0].second);
}

TEST(RunAhead, IsRefusedByARunThatKeepsNoStates) {
    Options options = window_like_options();
    options.headless = true;
    platform::Pc pc;
    Session session(options, walk_script(), pc);
    EXPECT_THROW(session.set_run_ahead(2), RunError);
    EXPECT_NO_THROW(session.set_run_ahead(0));
}

}  // namespace
}  // namespace host
