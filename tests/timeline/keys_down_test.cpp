// The keys down in the game, followed along a timeline's keys as it plays, goes back and is cut,
// are always those read from power-on.
#include "host/timeline/keys_down.h"

#include <gtest/gtest.h>

#include <random>

namespace host {
namespace {

TEST(KeysDownInGame, FollowedAlongTheyAreAlwaysThoseReadFromPowerOn) {
    // W, D, Left Shift and the arrow block's Up (with a fake shift before it), down and up.
    const std::vector<ScanBytes> kKeys = {
        {0x11}, {0x91}, {0x20}, {0xA0}, {0x2A}, {0xAA}, {0xE0, 0xAA, 0xE0, 0x48}, {0xE0, 0xC8}};
    std::mt19937 random(7);
    KeyLog log;
    std::uint64_t changes = 0;
    std::uint64_t retrace = 1;
    KeysDownInGame followed;
    int differed_from_start = 0;
    for (int step = 0; step < 2000; ++step) {
        const auto roll = random() % 100;
        if (roll < 50) {
            // A key played after going back branches there, as the timeline does.
            if (log.last_retrace() > retrace) {
                log.cut_after(retrace);
                ++changes;
            }
            log.append({retrace, kKeys[random() % kKeys.size()], true});
        } else if (roll < 80) {
            ++retrace;
        } else if (roll < 90) {
            retrace -= std::min<std::uint64_t>(retrace - 1, random() % 20);  // a rewind shown
        } else if (roll < 95) {
            log.cut_after(retrace);  // a branch
            ++changes;
        } else {
            // A load of another timeline: as many keys, others.
            KeyLog other;
            for (const LoggedKey& key : log.keys()) other.append({key.retrace, kKeys[0], true});
            log = other;
            ++changes;
        }
        const std::vector<ScanBytes> expected = keys_down_at(log, retrace);
        ASSERT_EQ(followed.at(log, changes, retrace), expected) << "step " << step;
        differed_from_start += !expected.empty();
    }
    EXPECT_GT(differed_from_start, 500) << "keys were down most of the time";
}

}  // namespace
}  // namespace host
