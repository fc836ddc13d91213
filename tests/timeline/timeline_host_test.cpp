// The game's own table of keys down after the timeline went elsewhere: a rewind back over a key's
// release leaves the key down in the game, and unless the player still holds it the host lets
// go of it there; a key the player holds stays down, and nothing is let go of without a jump.
#include "host/timeline/timeline_host.h"

#include <gtest/gtest.h>

#include <functional>

#include "fake_run.h"

namespace host::test {
namespace {

constexpr KeyUsage kD = 0x07;
constexpr std::uint8_t kDMake = 0x20;

// Serves retraces as the window does: keys at the played ones, rewind frames while rewinding.
class Driver {
  public:
    Driver()
        : host(run, {}, {.keyframe_every = 16, .seek_keyframe_every = 64, .history = 500},
               nullptr) {}

    void serve(const std::function<void(std::uint64_t)>& at_played = {}) {
        const std::uint64_t retrace = run.next_retrace();
        if (host.wants_frame(TimelineHost::Clock::now())) run.compose();
        if (run.arrived) {
            host.arrive(retrace, run.frame);
        } else {
            host.begin_retrace(retrace, run.keyboard, run.frame);
            if (host.rewinding()) {
                rewind();
            } else if (host.takes_game_keys() && at_played) {
                at_played(retrace);
            }
        }
        host.end_retrace();
    }
    void key(std::uint8_t byte) { host.game_key({byte}, (byte & 0x80) == 0, run.keyboard); }
    // Holds the rewind key until the picture shown is that of `retrace`.
    void rewind_to(std::uint64_t retrace) {
        rewind_to_ = retrace;
        host.host_key(usage_for(HostAction::rewind), true, false, TimelineHost::Clock::now());
        while (host.rewinding()) serve();
    }
    // Serves retraces until the host takes game keys again, and asks it then.
    std::vector<ScanBytes> breaks_once_played(std::vector<KeyUsage> held) {
        std::vector<ScanBytes> breaks;
        bool asked = false;
        while (!asked) {
            serve([&](std::uint64_t) {
                breaks = host.breaks_of_keys_let_go(held);
                asked = true;
            });
        }
        return breaks;
    }

    FakeRun run;
    TimelineHost host;

  private:
    void rewind() {
        const platform::Frame* frame = nullptr;
        while (host.timeline().rewind_retrace() > rewind_to_) {
            if (!host.rewind_step(frame)) return;  // the stretch before is replayed first
        }
        host.host_key(usage_for(HostAction::rewind), false, false, TimelineHost::Clock::now());
    }
    std::uint64_t rewind_to_ = 0;
};

// D goes down at 20 and up at 30; at 40 the player rewinds to 25, where D was down.
void press_d_and_rewind_over_its_release(Driver& driver) {
    for (int i = 0; i < 40; ++i) {
        driver.serve([&](std::uint64_t retrace) {
            if (retrace == 20) driver.key(kDMake);
            if (retrace == 30) driver.key(kDMake | 0x80);
        });
    }
    driver.rewind_to(25);
}

TEST(TimelineHost, ARewindBackOverAReleaseLetsGoOfTheKeyInTheGame) {
    Driver driver;
    press_d_and_rewind_over_its_release(driver);
    EXPECT_EQ(driver.breaks_once_played({}), (std::vector<ScanBytes>{{kDMake | 0x80}}));
    EXPECT_TRUE(driver.breaks_once_played({}).empty()) << "once is enough";
}

TEST(TimelineHost, AKeyThePlayerStillHoldsStaysDown) {
    Driver driver;
    press_d_and_rewind_over_its_release(driver);
    EXPECT_TRUE(driver.breaks_once_played({kD}).empty());
}

TEST(TimelineHost, WithoutAJumpNothingIsLetGoOf) {
    Driver driver;
    for (int i = 0; i < 40; ++i) {
        driver.serve([&](std::uint64_t retrace) {
            if (retrace == 20) driver.key(kDMake);
        });
    }
    EXPECT_TRUE(driver.breaks_once_played({}).empty());
}

}  // namespace
}  // namespace host::test
